/* Arrays at fixed places taken as arrays of another shape: a whole
   array's address indexed and stepped to its end and read there, and an
   array cast to a pointer to rows and indexed, of global, static and
   member arrays, with the index constant and variable, and the size of
   what such an address designates. (SDCC takes neither form.) */
struct frame {
  int kind;
  int cells[8];
};
int m[3][4];
long la[6];
int buf[12];
struct frame f;
int r_m[2]; /* expect 112 33 */
long r_la[2]; /* expect 6 5 */
int r_rows[5]; /* expect 9 7 11 5 22 */
int r_size[3]; /* expect 8 8 24 */

void main(void) {
  static int sm[2][2];
  static int lb[8];
  int i;
  int j;
  int k;
  for (i = 0; i < 3; i++)
    for (j = 0; j < 4; j++)
      m[i][j] = 100 + 10 * i + j;
  for (i = 0; i < 12; i++)
    buf[i] = i;
  for (i = 0; i < 8; i++) {
    lb[i] = i;
    f.cells[i] = 2 * i + 10;
  }
  for (i = 0; i < 6; i++)
    la[i] = i + 1;
  sm[1][1] = 33;
  k = 1;
  r_m[0] = (&m)[0][1][2];
  r_m[1] = (&sm)[0][k][k];
  r_la[0] = *(&la + 1) - la;
  r_la[1] = (*(&la))[4];
  r_rows[0] = ((int (*)[4])buf)[2][1];
  r_rows[1] = ((int (*)[4])lb)[k][3];
  r_rows[2] = ((int (*)[4])buf)[k + 1][3];
  r_rows[3] = ((int (*)[2])lb)[2][k];
  r_rows[4] = ((int (*)[4])f.cells)[k][2];
  r_size[0] = sizeof(*(int (*)[4])buf);
  r_size[1] = sizeof(((int (*)[4])f.cells)[1]);
  r_size[2] = sizeof((&m)[0]);
}
