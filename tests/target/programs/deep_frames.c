/* Frames deeper than a page: a local array of 200 ints beside the globals,
   one of 600 bytes, and a recursion whose frames take 300 bytes each; the
   globals written before each call keep their values. */
int r[2]; /* expect 7 -1 */
long r_wide[2]; /* expect 123456 178800 */
int r_depth; /* expect 1500 */
char r_bytes[3]; /* expect 200 44 9 */

int fill_ints(void) {
  int a[200];
  int i;
  for (i = 0; i < 200; i++)
    a[i] = -1;
  return a[0];
}

long sum_longs(void) {
  long w[150];
  int i;
  long s;
  for (i = 0; i < 150; i++)
    w[i] = i * 16L;
  s = 0;
  for (i = 0; i < 150; i++)
    s += w[i];
  return s;
}

int nest(int level) {
  char frame[300];
  int i;
  for (i = 0; i < 300; i++)
    frame[i] = (char)level;
  if (level == 0)
    return frame[299];
  return 300 + nest(level - 1) + frame[0] - level;
}

void main(void) {
  r[0] = 7;
  r_wide[0] = 123456L;
  r_bytes[0] = 200;
  r_bytes[1] = 44;
  r_bytes[2] = 9;
  r[1] = fill_ints();
  r_wide[1] = sum_longs();
  r_depth = nest(5);
}
