/* Lone brackets inside string literals and character constants that are
   a call's arguments, or a macro's: they are text, not brackets. */
int printf(char *format, ...);
int putchar(int c);
#define LEN(s) (sizeof(s) - 1)
int count(char *s, char c) {
  int n;
  n = 0;
  for (; *s; s++)
    if (*s == c)
      n++;
  return n;
}

int twice(int v) { return v * 2; }

int r_open; /* expect 2 */
int r_close; /* expect 1 */
int r_square; /* expect 4 */
int r_macro; /* expect 1 */
char r_char[2]; /* expect 40 93 */
/* prints "a)\n(" */

char first(char c) { return c; }

void main(void) {
  r_open = count("f(g(x", '(');
  r_close = count("a)", ')');
  r_square = twice(sizeof("]"));
  r_macro = LEN(")");
  r_char[0] = first('(');
  r_char[1] = first(']');
  printf("a)\n");
  putchar('(');
}
