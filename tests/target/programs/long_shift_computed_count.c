/* A long shifted right by a count worked out from a negative constant
   shifted by a masked element, then compared: the count is the one worked
   out. */
int g_counts[6] = {26119, (-19944), 17841, (-20), 1, (-27762)};
long g_word = (-24L);
long r_left; /* expect 0; sdcc 1: it works the count out and then shifts by 0 */
int r_taken; /* expect 1; sdcc 2: it works the count out and then shifts by 0 */

void main(void) {
  int v8;
  long left;
  v8 = (-11);
  left = 1L >> (((-3431) >> (g_counts[5] & 15)) & 31);
  r_left = left;
  r_taken = left <= ((g_word & 65535L) >> (v8 & 31)) ? 1 : 2;
}
