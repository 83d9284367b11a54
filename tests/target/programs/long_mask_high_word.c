/* A long masked to its low 15 bits multiplies another long, and the
   product is compared, while an int converted from a float waits to be
   returned: the mask clears the high word. */
const long g_words[3] = {-2L, -396523203L, 843684849L};
float g_f;
char r_pick; /* expect 228; sdcc 139: its long AND with 32767 clears only bit 15 and keeps the high word, so the product's sign is wrong */

char pick(void) {
  int v;
  v = (int)g_f;
  return ((((g_words[1] & 65535L) - 32768L) * (g_words[2] & 32767L)) >= 37L) ? (char)v : 139;
}

void main(void) {
  g_f = -28.25;
  r_pick = pick();
}
