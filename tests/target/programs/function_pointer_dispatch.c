/* A command interpreter built on function pointers: a table of structures
   with a handler member found by name, callbacks given to a walker,
   handlers of char, long and pointer results called through (*f)() and
   f(), an array of them indexed by expressions and called in another
   call's arguments, and calls through a pointer to one. */
struct command {
  char name;
  int (*run)(int, int);
};
int stack[8];
int depth;

int push(int a, int b) { stack[depth++] = a; return b; }
int add(int a, int b) { return a + b; }
int less(int a, int b) { return a - b; }
int times(int a, int b) { return a * b; }

struct command commands[4] = {{'p', push}, {'+', add}, {'-', less}, {'*', times}};

struct command *lookup(char name) {
  int i;
  for (i = 0; i < 4; i++)
    if (commands[i].name == name)
      return &commands[i];
  return 0;
}

int evaluate(char *program) {
  struct command *c;
  int (*f)(int, int);
  int acc;
  acc = 0;
  for (; *program; program += 2) {
    c = lookup(*program);
    if (c == 0)
      return -1;
    f = c->run;
    acc = (*f)(acc, program[1] - '0');
  }
  return acc;
}

long total;
void visit_long(long v) { total += v; }
void visit_square(long v) { total += v * v; }
void walk(long *values, int n, void (*visit)(long)) {
  int i;
  for (i = 0; i < n; i++)
    visit(values[i]);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
char *skip(char *s) { return *s == ' ' ? s + 1 : s; }

long values[3] = {1000L, -2000L, 30L};
int r_eval[3]; /* expect 21 -1 18 */
int r_depth; /* expect 1 */
long r_total[2]; /* expect -970 5000000 */
char r_cased[3]; /* expect 65 98 35 */
char r_first; /* expect 120 */
int r_found; /* expect 1 */
int r_indexed[2]; /* expect 607 10 */
int r_through[2]; /* expect 24 7 */

int (*ops[3])(int, int);
int apply(int (*f)(int, int), int a, int b) { return f(a, b); }

void main(void) {
  char (*convert)(char);
  char *(*mover)(char *);
  int (**pp)(int, int);
  int i;
  r_eval[0] = evaluate("+3*7");
  r_eval[1] = evaluate("+3/7");
  depth = 0;
  r_eval[2] = evaluate("p9+4-7*3");
  r_depth = depth;
  total = 0;
  walk(values, 3, visit_long);
  r_total[0] = total;
  total = 0;
  walk(values, 2, &visit_square);
  r_total[1] = total;
  convert = upper;
  r_cased[0] = convert('a');
  convert = lower;
  r_cased[1] = (*convert)('B');
  r_cased[2] = convert('#');
  mover = skip;
  r_first = *mover(" xy");
  r_found = lookup('*')->run == times && lookup('?') == 0;
  ops[0] = add;
  ops[1] = less;
  ops[2] = times;
  i = 0;
  r_indexed[0] = ops[i + 1](10, 3) + 100 * ops[i + 2](2, 3);
  i = 2;
  r_indexed[1] = apply(ops[i], ops[i - 1](9, 4), ops[i - 2](1, 1));
  pp = &ops[1];
  r_through[0] = (*pp)(20, 5) + (**pp)(7, 7) + pp[1](3, 3);
  i = 0;
  r_through[1] = (ops[0] == add) + (ops[i] != ops[i + 1]) * 2 + (pp[-1] == ops[0]) * 4;
}
