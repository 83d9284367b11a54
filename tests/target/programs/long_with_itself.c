/* A long exclusive-ored with itself, or less itself, is 0 in all four
   bytes: a structure's member in place, a union's member through a pointer
   with another member over the same bytes, and an element ANDed in place
   with such a difference. */
struct record {
  long total;
  int count;
};
union words {
  char all[4];
  unsigned long whole;
  unsigned long same;
};
struct pair {
  long counts[2];
  unsigned long total;
};
const struct record g_init = {1515545067L, -16};
const union words g_words_init = {{126, 172, 145, 62}};
const struct pair g_pair_init = {{-76L, -150019730L}, 1628879782UL};
struct record g_record;
union words g_words[5];
struct pair g_pair;
long r_member; /* expect 0; sdcc 1515520000: its long exclusive-or of a value with itself clears only the low word */
int r_count; /* expect -16 */
unsigned long r_through; /* expect 0; sdcc 1049690112: its long exclusive-or of a value with itself clears only the low word */
unsigned long r_neighbour; /* expect 1049734270 */
long r_counts[2]; /* expect -76 0; sdcc -76 -150077440: its long difference of a value and itself is 0 only in the low word */
unsigned long r_total; /* expect 1628879782 */

void exclusive_or(void) {
  union words *through;
  g_record = g_init;
  g_words[0] = g_words_init;
  g_words[1] = g_words_init;
  through = &g_words[0];
  g_record.total ^= g_record.total;
  through->whole = through->whole ^ through->same;
  r_member = g_record.total;
  r_count = g_record.count;
  r_through = g_words[0].whole;
  r_neighbour = g_words[1].whole;
}

void difference(void) {
  int k;
  int i;
  g_pair = g_pair_init;
  for (k = 0; k < 5; k++)
    g_words[k] = g_words_init;
  i = 2569;
  g_pair.counts[i & 1] &= (g_words[0].whole - g_words[0].whole);
  r_counts[0] = g_pair.counts[0];
  r_counts[1] = g_pair.counts[1];
  r_total = g_pair.total;
}

void main(void) {
  exclusive_or();
  difference();
}
