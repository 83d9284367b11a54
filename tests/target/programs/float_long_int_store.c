/* A float converted to long and then to int, stored into an int: only the
   int's two bytes are written, the neighbour keeps its value. Converted to
   long and then to int or unsigned, it is the narrower value from there
   on: shifted as an int, widened again as an unsigned. */
int r_stored[2]; /* expect 38 1234; sdcc 38 0: its store of a float narrowed through long to int writes four bytes */
int r_halved; /* expect -5318; sdcc 27450: its float narrowed through long to int is shifted as the long */
long r_widened; /* expect 65523; sdcc -13: its float narrowed through long to unsigned keeps the long's high word when widened again */

void main(void) {
  float f;
  float negative;
  unsigned u;
  f = 38.5;
  negative = -13.5;
  u = 54901u;
  r_stored[1] = 1234;
  r_stored[0] = (int)(long)f;
  r_halved = (int)(long)((float)(u)) >> 1;
  r_widened = (unsigned)(long)(negative);
}
