/* A char's ++ and -- stored into int and long locals of a function whose
   frame is deeper than a one-byte offset from SP reaches: a line buffer
   lies between them and the return address. */
unsigned char pos;
int r_int[2]; /* expect 159 159 */
long r_long[3]; /* expect 158 318 160 */
int r_buffer; /* expect 7 */

void scan(void) {
  long total;
  long mark;
  int at;
  int next;
  char line[300];
  line[299] = 7;
  pos = 0x9F;
  at = pos--;
  total = pos++;
  next = pos--;
  mark = ++pos;
  mark += pos++;
  r_int[0] = at;
  r_int[1] = next;
  r_long[0] = total;
  r_long[1] = mark;
  r_long[2] = pos;
  r_buffer = line[299];
}

void main(void) {
  scan();
}
