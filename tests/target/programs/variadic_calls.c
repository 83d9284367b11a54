/* Functions with a variable argument list, read as the library's printf
   reads its own: through a pointer past the last named parameter. Calls
   with different counts, char and pointer arguments, and calls nested in
   the arguments. */
int r_sums[3]; /* expect 0 7 60 */
int r_largest; /* expect 250 */
int r_nested; /* expect 27 */
char r_joined[6]; /* expect 104 101 108 108 111 0 */
int r_length; /* expect 5 */

int sum(int count, ...) {
  int *arg;
  int total;
  arg = &count + 1;
  total = 0;
  while (count-- > 0)
    total += *arg++;
  return total;
}

/* The largest of the values up to the first negative one. */
int largest(int first, ...) {
  int *arg;
  int best;
  arg = &first;
  best = -1;
  for (; *arg >= 0; arg++)
    if (*arg > best)
      best = *arg;
  return best;
}

/* Appends the strings given, up to a null pointer, to `out`. */
int join(char *out, ...) {
  char **arg;
  char *s;
  int n;
  arg = (char **)(&out + 1);
  n = 0;
  for (; *arg; arg++)
    for (s = *arg; *s; s++)
      out[n++] = *s;
  out[n] = 0;
  return n;
}

void main(void) {
  char c;
  c = 'd' - 'a';
  r_sums[0] = sum(0);
  r_sums[1] = sum(2, c, 4);
  r_sums[2] = sum(3, 10, 20, 30);
  r_largest = largest(3, 250, 'x', 17, -1, 900);
  r_nested = sum(2, sum(2, 4, 5), sum(3, 6, 7, 5));
  r_length = join(r_joined, "he", "", "llo", (char *)0);
}
