/* A call whose arguments convert a float and subtract two elements of a
   local array, in a frame too deep for short offsets: the array of
   structures is read through the same address after the call. */
struct rec {
  float f;
  unsigned long kept;
  long pad1;
  unsigned pad2;
};
const struct rec g_init = {42.75, 512666104UL, 412389287L, 31792u};
char r_char; /* expect 42 */
unsigned long r_kept; /* expect 512666104; sdcc 589362736: it pushes the pair holding the array's address as half of the unsigned long argument, which the called function removes, and pops a word of the frame in its place after the call */

char take(char c, unsigned long unused) {
  return c;
}

unsigned long f(void) {
  int k;
  int one;
  struct rec recs[13];
  unsigned long words[2];
  one = 1;
  for (k = 0; k < 2; k++) words[k] = k;
  for (k = 0; k < 13; k++) recs[k] = g_init;
  r_char = take((long)(recs[0].f), words[1] - words[one & 1]);
  return recs[3].kept;
}

void main(void) {
  r_kept = f();
}
