/* A pointer read from memory (an element of an array of pointers, a
   pointer reached through a pointer, a pointer member) and indexed by an
   expression that compiles to code, read and written, to char, int and
   long. */
char *gm[3] = {"red", "green", "blue"};
struct text {
  char *p;
  int n;
};
struct text ts[2];
char buf[4];
char r_array; /* expect 101 */
char r_through; /* expect 101 */
char r_member; /* expect 101 */
char r_first; /* expect 101 */
char r_written[2]; /* expect 89 89 */
char r_kept; /* expect 98 */
int r_int; /* expect 30 */
long r_long; /* expect 6 */

int row0[3] = {1, 2, 3};
int row1[3] = {10, 20, 30};
int *rows[2];
long pair[2] = {5L, 6L};
long *longs[1];

void main(void) {
  int k;
  char **pp;
  char *wm[2];
  k = 0;
  pp = gm;
  r_array = gm[k][k + 1];
  r_through = pp[k][k + 1];
  ts[0].p = gm[1];
  ts[1].p = gm[1];
  k = 1;
  r_member = ts[k].p[k + 1];
  k = 0;
  r_first = (*pp)[k + 1];
  buf[0] = 'a';
  buf[1] = 'b';
  wm[0] = buf;
  wm[k][k + 1] = 'Y';
  r_written[0] = buf[1];
  pp = wm;
  pp[k][k + 2] = 'Y';
  r_written[1] = buf[2];
  r_kept = *wm[0] + 1;
  rows[0] = row0;
  rows[1] = row1;
  longs[0] = pair;
  r_int = rows[k + 1][k + 2];
  r_long = longs[k][k + 1];
}
