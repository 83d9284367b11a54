/* The address of an array that lies at a fixed place, and of one of its
   elements, used as an array again: the end of a whole array as &a + 1,
   its size through its address, a row's address stepped to the next row
   and indexed, an element's address indexed past it, passed on, and
   written through, of global, static and member arrays, and a scalar's
   size through its address. (The whole array's address indexed, and
   stepped and read, are in array_address_indexed_and_cast.c: SDCC does not
   build them.) */
struct entry {
  int id;
  char tag[3];
};
struct table {
  int used;
  int rows[4];
  long grid[2][3];
};
int m[3][4];
long la[5];
char ca[300];
long gl;
struct entry sb[6];
struct table t;
int r_bytes[5]; /* expect 20 24 300 8 8; sdcc 4 8 1 8 8: it steps a whole global array's address by one element, not by the array */
int r_count; /* expect 3 */
int r_m[4]; /* expect 112 121 203 121 */
int r_size[6]; /* expect 24 4 8 24 2 12 */
int r_entry[2]; /* expect 55 0 */
long r_grid; /* expect 12 */
int r_static; /* expect 4; sdcc 0: it steps a whole static array's address by one element, not by the array */

int row_sum(int (*row)[4]) {
  return (*row)[0] + (*row)[3];
}

void main(void) {
  static int sm[2][2];
  int i;
  int j;
  int k;
  for (i = 0; i < 3; i++)
    for (j = 0; j < 4; j++)
      m[i][j] = 100 + 10 * i + j;
  for (i = 0; i < 4; i++)
    t.rows[i] = i;
  t.grid[1][2] = 12;
  k = 1;
  r_bytes[0] = (char *)(&la + 1) - (char *)la;
  r_bytes[1] = (char *)(&m + 1) - (char *)m;
  r_bytes[2] = (char *)(&ca + 1) - ca;
  r_bytes[3] = (char *)(&t.rows + 1) - (char *)t.rows;
  r_bytes[4] = (char *)(&m[1] + 1) - (char *)&m[1];
  r_count = &m[0] + 3 - m;
  r_m[0] = (*(&m[0] + 1))[2];
  r_m[1] = (&m[0])[2][1];
  r_m[2] = row_sum(&m[0]);
  r_m[3] = (&m[k])[k][k];
  r_size[0] = sizeof(*&m);
  r_size[1] = sizeof(*&gl);
  r_size[2] = sizeof(*&t.rows);
  r_size[3] = sizeof(*&t.grid);
  r_size[4] = sizeof(*&m[1][2]);
  r_size[5] = sizeof((&t.grid[0])[1]);
  (&sb[2])[k + 1].id = 55;
  r_entry[0] = sb[4].id;
  r_entry[1] = sb[3].id;
  r_grid = (*(&t.grid[0] + 1))[2];
  r_static = (char *)(&sm + 1) - (char *)&sm[1][0];
}
