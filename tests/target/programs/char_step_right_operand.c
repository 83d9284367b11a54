/* A char's ++ or -- as the right operand of a binary operator whose left
   operand waits in a register: a value computed before it, an element or
   a member read through its address, and the destination of a compound
   assignment (an int, long or float local, element or member); the char
   with its top bit set. */
struct account {
  int count;
  long balance;
  float rate;
};
unsigned char tick;
int base;
int counts[3];
long sums[3];
struct account acct[2];
int r_int[6]; /* expect 90 1158 969 41 162 -59 */
long r_long[5]; /* expect 100159 99841 400160 100160 100160 */
float r_float[3]; /* expect 161.5 161.5 -155.5 */
unsigned r_unsigned[2]; /* expect 40159 39842 */

void update(struct account *p, int k) {
  int n;
  long total;
  float rate;
  int seen[2];
  long kept[2];
  struct account mine;
  base = -70;
  counts[k] = 1000;
  tick = 0x9F;
  r_int[0] = (base + 1) + tick--;
  r_int[1] = counts[k] + tick++;
  r_int[2] = counts[k] + 0x7F - --tick;
  p->count = 200;
  r_int[3] = p->count - ++tick;
  n = 3;
  n += tick--;
  r_int[4] = n;
  seen[k] = 100;
  seen[k] -= ++tick;
  r_int[5] = seen[k];
  sums[k] = 100000L;
  r_long[0] = sums[k] + tick--;
  r_long[1] = sums[k] - ++tick;
  total = 400000L;
  total += ++tick;
  r_long[2] = total;
  kept[k] = 100000L;
  kept[k] += tick++;
  r_long[3] = kept[k];
  p->balance = 100000L;
  p->balance += --tick;
  r_long[4] = p->balance;
  rate = 1.5;
  rate += tick++;
  r_float[0] = rate;
  mine.rate = 0.5;
  mine.rate += tick--;
  r_float[1] = mine.rate;
  acct[k].rate = 4.5;
  acct[k].rate -= tick--;
  r_float[2] = acct[k].rate;
  r_unsigned[0] = 40000u + tick--;
  r_unsigned[1] = (40000u - 1) - --tick;
}

void main(void) {
  update(&acct[1], 1);
}
