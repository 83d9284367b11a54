/* Macros as a board program uses them: constants built from constants,
   function-like macros with several arguments, nested in each other and
   given calls and strings with commas, a body continued over lines,
   stringizing and pasting, a call whose arguments span lines, a macro
   defined before the one it uses, and conditional compilation choosing
   the code: an include guard, #if on macro arithmetic, #elif, #else,
   #ifdef, #ifndef, #undef, groups nested in #elif and inside a loop's
   body, and a group skipped whole. */
#ifndef BOARD_CONFIG
#define BOARD_CONFIG
#define BUFFER_SIZE 8 /* bytes */
#define NEXT_LEVEL (LEVEL + 1)
#define LEVEL 4
#endif
#define LAST (BUFFER_SIZE - 1)
#define SQUARE(x) ((x) * (x))
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define CLAMP(v, lo, hi) (MAX(v, lo) < (hi) ? MAX(v, lo) : (hi))
#define SWAP(a, b) \
  {                \
    tmp = a;       \
    a = b;         \
    b = tmp;       \
  }
#define NAME(x) #x
#define REGISTER(n) reg_##n
#define VERSION 3

#if VERSION >= 3 && BUFFER_SIZE == 8
#define FEATURE_LEVEL 2
#elif VERSION == 2
#define FEATURE_LEVEL 1
#else
#define FEATURE_LEVEL 0
#endif

#ifdef FEATURE_LEVEL
#define HAS_LEVEL 1
#endif
#ifndef HAS_LEVEL
#define HAS_LEVEL 0
#endif

#if 0
this line is not C and is never compiled
#if UNDEFINED_NAME
#else
neither is this
#endif
#endif

int reg_a, reg_b;
int buffer[BUFFER_SIZE];

int add(int a, int b) { return a + b; }

int length(char *s) {
  int n;
  for (n = 0; s[n]; n++)
    ;
  return n;
}

int r_last; /* expect 7 */
int r_squares[2]; /* expect 49 16 */
int r_max[2]; /* expect 12 5 */
int r_clamp[3]; /* expect 0 5 9 */
int r_swapped[2]; /* expect 2 1 */
int r_name; /* expect 16 */
int r_registers; /* expect 35 */
int r_level[2]; /* expect 2 1 */
int r_redefined; /* expect 24 */
int r_spanning; /* expect 6 */
int r_later; /* expect 5 */
int r_chosen; /* expect 56 */

#define SCALE 2
int scaled(int v) { return v * SCALE; }
#undef SCALE
#define SCALE 3

void main(void) {
  int i, tmp, a, b;
  for (i = 0; i <= LAST; i++)
    buffer[i] = i;
  r_last = buffer[LAST];
  i = 3;
  r_squares[0] = SQUARE(i + 4);
  r_squares[1] = SQUARE(SQUARE(2));
  r_max[0] = MAX(add(5, 7), 3);
  r_max[1] = MAX(length("a,b"), length(",,,") + 2);
  r_clamp[0] = CLAMP(-4, 0, 9);
  r_clamp[1] = CLAMP(5, 0, 9);
  r_clamp[2] = CLAMP(42, 0, 9);
  a = 1;
  b = 2;
  SWAP(a, b)
  r_swapped[0] = a;
  r_swapped[1] = b;
  r_name = length(NAME(BUFFER_SIZE)) + length(NAME(a + b));
  REGISTER(a) = 5;
  REGISTER(b) = REGISTER(a) * 7;
  r_registers = reg_b;
  r_level[0] = FEATURE_LEVEL;
  r_level[1] = HAS_LEVEL;
  r_redefined = scaled(3) * SCALE + SCALE * 2;
  r_spanning = MAX(buffer[3] * 2,
                   buffer[5]);
  r_later = NEXT_LEVEL;
  r_chosen = 0;
  for (i = 0; i < BUFFER_SIZE; i++) {
#if FEATURE_LEVEL == 1
    r_chosen += i;
#elif FEATURE_LEVEL == 2
#if BUFFER_SIZE > 4
    r_chosen += 2 * i;
#else
    r_chosen -= i;
#endif
#else
    r_chosen = -1;
#endif
  }
}
