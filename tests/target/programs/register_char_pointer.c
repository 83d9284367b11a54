/* Register variables of a pointer type beside an int: a register char *
   in a plain function, in one with parameters, and in a recursive one. */
char text[] = "abcdef";

int first_plus(int k) {
  register int i;
  register char *p;
  i = 1000;
  p = text + k;
  return i + *p;
}

int count_to(char *s, char c) {
  register char *p;
  register int n;
  n = 0;
  for (p = s; *p && *p != c; p++)
    n++;
  return n;
}

int depth(char *s) {
  register char *p;
  p = s;
  if (*p == 0)
    return 0;
  return 1 + depth(p + 1);
}

int r_first; /* expect 1099 */
int r_count; /* expect 3 */
int r_depth; /* expect 6 */

void main(void) {
  r_first = first_plus(2);
  r_count = count_to(text, 'd');
  r_depth = depth(text);
}
