/* A long remainder stored into a long element indexed by a variable: all
   four bytes of the element are written. */
long r_stored[2]; /* expect 8 5; sdcc 175964168 5: its long remainder stored into an indexed element writes two bytes */

void main(void) {
  long v;
  int i;
  i = 0;
  r_stored[1] = 5L;
  r_stored[0] = 0x0A7D0000L;
  v = 72L;
  r_stored[i & 1] = (11089L * (v & 32767L)) % (((42L + (v >> 1)) & 63L) + 2L);
}
