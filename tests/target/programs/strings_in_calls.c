/* String literals and character constants as call arguments: commas,
   quotes, semicolons and comment marks inside them, escapes, nested
   calls, a literal indexed in place, and characters compared by a
   function. */
int count(char *s, char c) {
  int n;
  n = 0;
  for (; *s; s++)
    if (*s == c)
      n++;
  return n;
}

int length(char *s) {
  int n;
  for (n = 0; s[n]; n++)
    ;
  return n;
}

int same(char *a, char *b) {
  while (*a && *a == *b) {
    a++;
    b++;
  }
  return *a == *b;
}

char pick(char *s, int at) { return s[at]; }

int is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int r_commas; /* expect 3 */
int r_quotes[2]; /* expect 2 1 */
int r_marks[2]; /* expect 1 2 */
int r_lengths[3]; /* expect 9 8 0 */
int r_same[3]; /* expect 1 0 1 */
char r_picked[4]; /* expect 59 92 65 127 */
int r_spaces; /* expect 3 */
int r_nested; /* expect 2 */
int r_escapes; /* expect 7 */

void main(void) {
  r_commas = count("a,b, c,", ',');
  r_quotes[0] = count("say \"hi\"", '"');
  r_quotes[1] = count("it's", '\'');
  r_marks[0] = count("/* not a comment */", '*') - 1;
  r_marks[1] = count("a // b", '/');
  r_lengths[0] = length("x = 1; y;");
  r_lengths[1] = length("tab\there");
  r_lengths[2] = length("");
  r_same[0] = same("semi;colon", "semi;colon");
  r_same[1] = same("a,b", "a;b");
  r_same[2] = same("", "");
  r_picked[0] = pick("a;b", 1);
  r_picked[1] = pick("\\", 0);
  r_picked[2] = pick("\x41\102", 0);
  r_picked[3] = pick("x\177", 1);
  r_spaces = is_space(' ') + is_space('\t') + is_space('\n') + is_space(',');
  r_nested = count("a,b", pick(",;", 0)) + length("=");
  r_escapes = length("\"\\\n\t\'\x01\0hidden") + length("\0") + 1;
}
