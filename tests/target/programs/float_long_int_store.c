/* A float converted to long and then to int, stored into an int: only the
   int's two bytes are written, the neighbour keeps its value. */
int r_stored[2]; /* expect 38 1234; sdcc 38 0: its store of a float narrowed through long to int writes four bytes */

void main(void) {
  float f;
  f = 38.5;
  r_stored[1] = 1234;
  r_stored[0] = (int)(long)f;
}
