/* An assignment (an int's ^=, an unsigned long's &= by a negated constant,
   a float's *=, an unsigned long given its own negation) as the right
   operand of a comparison whose left operand is stepped after its value is
   taken, the condition of an if behind a structure copy: the assignment
   stores its value, and the comparison is false each time. */
struct pair {
  char tag;
  long count;
};
const struct pair g_init = {187, 147L};
struct pair g_pair;
union words {
  char all[16];
  unsigned long l[4];
};
const union words g_words_init = {{101, 57, 71, 110, 31, 221, 200, 226, 151, 65, 108, 55, 92, 164, 255, 39}};
union words g_words;
const int g_flip = 4544;
int r_flipped; /* expect 4561; sdcc 17: its assignment on the right of a comparison whose left operand is stepped after use is not stored */
unsigned long r_masked; /* expect 260; sdcc 268: its assignment on the right of a comparison whose left operand is stepped after use is not stored */
unsigned long r_negated; /* expect 2684354561; sdcc 1610612735: its assignment on the right of a comparison whose left operand is stepped after use is not stored */
float r_scaled; /* expect 23.25; sdcc -23.25: its assignment on the right of a comparison whose left operand is stepped after use is not stored */
unsigned long r_count; /* expect 929841558 */
int r_taken; /* expect 0 */
int r_turn; /* expect -2 */

void flip(void) {
  int turn;
  r_flipped = 17;
  g_pair = g_init;
  turn = -1;
  if ((turn--) >= (r_flipped ^= g_flip))
    r_taken = 1;
  r_turn = turn;
}

void mask(void) {
  r_masked = 268UL;
  g_words = g_words_init;
  if ((g_words.l[2]--) < (r_masked &= -3257397834UL))
    r_taken = 2;
  r_count = g_words.l[2];
}

void scale(void) {
  float level;
  r_scaled = -23.25;
  g_pair = g_init;
  level = -15.5;
  if ((level--) >= (r_scaled *= -1.0))
    r_taken = 3;
}

void negate(unsigned long count) {
  r_negated = 1610612735UL;
  g_pair = g_init;
  if ((count++) <= (r_negated = -r_negated))
    r_taken = 4;
}

void main(void) {
  r_taken = 0;
  flip();
  mask();
  scale();
  negate(4026531840UL);
}
