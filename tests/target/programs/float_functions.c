/* Floats through functions: as parameters and results, in arrays and
   structure members, through pointers, with compound assignment and the
   prefix steps, elements indexed by expressions, a float loop counter, a
   conditional choosing a float, and mixed with int and long operands.
   Every value but one quotient is exact in single precision. */
struct sample {
  int count;
  float total;
  float peak;
};
float readings[6] = {1.5, -0.25, 3.0, 2.75, -4.5, 0.5};
float r_mean; /* expect 0.5 */
float r_peak; /* expect 3.0 */
float r_scaled[3]; /* expect 3.0 -0.5 6.0 */
float r_polynomial; /* expect 27.5 */
int r_rounded[2]; /* expect 3 -5 */
long r_cents; /* expect 27500 */
float r_stepped; /* expect 2.5 */
int r_above; /* expect 3 */
float r_swapped[2]; /* expect 2.75 1.5 */
float r_indexed; /* expect 20.5 */
float r_counted; /* expect 3.5 */
int r_steps; /* expect 8 */
float r_third; /* expect 0.0833333507 */
long r_mixed; /* expect 275006 */
float r_chosen[2]; /* expect 1.5 -0.75 */
float r_compound; /* expect 4.25 */

float pick(int c, float a, float b) { return c ? a : b; }

float average(float *values, int n) {
  float sum;
  int i;
  sum = 0.0;
  for (i = 0; i < n; i++)
    sum += values[i];
  return sum / n;
}

void add_sample(struct sample *s, float v) {
  s->count++;
  s->total += v;
  if (s->count == 1 || v > s->peak)
    s->peak = v;
}

float scale(float v, int by) { return v * by; }

/* 2x^2 - 3x + 0.5 by Horner's rule. */
float polynomial(float x) { return (2.0 * x - 3.0) * x + 0.5; }

int round_half_away(float v) { return v < 0.0 ? (int)(v - 0.5) : (int)(v + 0.5); }

void swap(float *a, float *b) {
  float t;
  t = *a;
  *a = *b;
  *b = t;
}

void main(void) {
  struct sample s;
  float x, y;
  int i;
  s.count = 0;
  s.total = 0.0;
  for (i = 0; i < 6; i++)
    add_sample(&s, readings[i]);
  r_mean = s.total / s.count;
  r_peak = s.peak;
  for (i = 0; i < 3; i++)
    r_scaled[i] = scale(readings[i], 2);
  r_polynomial = polynomial(average(readings, 4) + 2.75);
  r_rounded[0] = round_half_away(readings[3]);
  r_rounded[1] = round_half_away(readings[4]);
  r_cents = (long)(readings[3] * 100.0) * 100L;
  x = 1.0;
  ++x;
  --x;
  ++x;
  x *= 1.25;
  r_stepped = x;
  r_above = 0;
  for (i = 0; i < 6; i++)
    if (readings[i] > r_mean)
      r_above++;
  x = readings[0];
  y = readings[3];
  swap(&x, &y);
  r_swapped[0] = x;
  r_swapped[1] = y;
  i = 1;
  r_indexed = readings[i + 1] * readings[i + 2] - readings[i + 4] * readings[i - 1] - 0.5 - 3 * readings[i + 3];
  x = 0.0;
  for (i = 0; i < 7; i++)
    x += 0.5;
  r_counted = x;
  r_steps = 0;
  for (x = -1.0; x <= 1.0; x += 0.25)
    if (x != 0.0)
      r_steps++;
  i = 3;
  r_third = readings[3] / i - readings[0] * 0.5 - 0.25 / i;
  r_mixed = (long)(100000L * readings[3]) - (long)readings[4] + (long)readings[2] - 1;
  i = 1;
  y = pick(i > 0, readings[0], readings[1]);
  r_chosen[0] = i ? y : readings[2];
  r_chosen[1] = -(y + readings[4]) / -4;
  x = 3.0;
  x *= readings[i - 1] + 1;
  x -= readings[i + 4];
  x /= 2;
  r_compound = x + 0.75;
}
