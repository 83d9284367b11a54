/* Register variables keep each call's own values across the calls it
   makes, beside its parameters and automatic locals: one variable, three
   (each saved by itself) and four (saved as one block), pointers among
   them. */
int r_fact; /* expect 720 */
int r_weighted; /* expect 4321 */
int r_weave; /* expect 668 */
int r_restored; /* expect 1 */

int digits[4] = {1, 2, 3, 4};

int fact(int n) {
  register int keep;
  int below;
  keep = n;
  below = 1;
  if (n > 1)
    below = fact(n - 1);
  return below * keep;
}

/* The digits from the last to the first: each call reads its pointer and
   its count again after the call it made. */
int weighted(int *p, int n) {
  register int *q;
  register int first;
  register int count;
  int rest;
  q = p;
  first = *q;
  count = n;
  rest = 0;
  if (count > 1)
    rest = weighted(q + 1, count - 1);
  return rest * 10 + *q + (count - n) + (first - *p);
}

int weave(int depth, int seed) {
  register int a;
  register int b;
  register int c;
  register int d;
  int inner;
  a = seed;
  b = seed * 2;
  c = seed + 7;
  d = depth;
  inner = 0;
  if (depth > 0)
    inner = weave(depth - 1, seed + 1);
  return inner + a + b + c + d * 100;
}

void main(void) {
  register int mine;
  mine = 17;
  r_fact = fact(6);
  r_weighted = weighted(digits, 4);
  r_weave = weave(3, 1);
  r_restored = mine == 17;
}
