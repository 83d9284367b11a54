/* sizeof where programs use it: an array's element count in a loop's
   condition and in an expression, a string's size, an element, a member
   of an element, a union, a pointer and what it points at, a literal, and
   a size passed to a call. None of these operands compiles to code. */
int buf[6];
char text[] = "hello";
struct rec { char tag; int v; long w; } recs[3];
union u { long l; char b[3]; } uu;
int r_count; /* expect 6 */
int r_loop; /* expect 6 */
int r_text[2]; /* expect 6 5 */
int r_rec[3]; /* expect 7 21 4 */
int r_union; /* expect 4 */
int r_call; /* expect 2 */
int r_ptr[2]; /* expect 2 4 */
int r_lit; /* expect 4 */

int count(int n) { return n; }

void main(void) {
  int i, n;
  long *lp;
  n = 0;
  for (i = 0; i < sizeof(buf) / sizeof(buf[0]); i++)
    n++;
  r_loop = n;
  r_count = sizeof buf / sizeof buf[0];
  r_text[0] = sizeof text;
  r_text[1] = sizeof text - 1;
  r_rec[0] = sizeof recs[0];
  r_rec[1] = sizeof recs;
  r_rec[2] = sizeof recs[1].w;
  r_union = sizeof uu;
  r_call = count(sizeof(int));
  lp = 0;
  r_ptr[0] = sizeof lp;
  r_ptr[1] = sizeof *lp;
  r_lit = sizeof "abc";
}
