/* Register variables under every way a frame is made: without debug code
   the function makes its own frame, with it or compiled for size a frame
   routine does, with useix the frame is addressed through IX. One
   variable is saved by itself, four as one block; each call of the
   recursion keeps its own values and finds its parameters and locals
   beside them. */
int r_weave[6]; /* expect 668 668 668 668 668 668 */
int r_fact[6]; /* expect 720 720 720 720 720 720 */

#define WEAVE(name, qualifiers) \
qualifiers int name(int depth, int seed) { \
  register int a; \
  register int b; \
  register int c; \
  register int d; \
  int inner; \
  a = seed; \
  b = seed * 2; \
  c = seed + 7; \
  d = depth; \
  inner = 0; \
  if (depth > 0) \
    inner = name(depth - 1, seed + 1); \
  return inner + a + b + c + d * 100; \
}

#define FACT(name, qualifiers) \
qualifiers int name(int n) { \
  register int keep; \
  int below; \
  keep = n; \
  below = 1; \
  if (n > 1) \
    below = name(n - 1); \
  return below * keep; \
}

WEAVE(weave_speed, nodebug)
WEAVE(weave_speed_ix, nodebug useix)
WEAVE(weave_debug_ix, debug useix)
WEAVE(weave_size, nodebug size)
WEAVE(weave_size_ix, nodebug size useix)
WEAVE(weave_size_debug_ix, debug size useix)
FACT(fact_speed, nodebug)
FACT(fact_speed_ix, nodebug useix)
FACT(fact_debug_ix, debug useix)
FACT(fact_size, nodebug size)
FACT(fact_size_ix, nodebug size useix)
FACT(fact_size_debug_ix, debug size useix)

void main(void) {
  r_weave[0] = weave_speed(3, 1);
  r_weave[1] = weave_speed_ix(3, 1);
  r_weave[2] = weave_debug_ix(3, 1);
  r_weave[3] = weave_size(3, 1);
  r_weave[4] = weave_size_ix(3, 1);
  r_weave[5] = weave_size_debug_ix(3, 1);
  r_fact[0] = fact_speed(6);
  r_fact[1] = fact_speed_ix(6);
  r_fact[2] = fact_debug_ix(6);
  r_fact[3] = fact_size(6);
  r_fact[4] = fact_size_ix(6);
  r_fact[5] = fact_size_debug_ix(6);
}
