/* Longs, unsigned longs and floats declared shared, which are changed
   whole with interrupts off, and protected, kept across a reset: each
   stored by assignment (a constant, a variable, an expression, in a chain
   and as the value of a condition), by every compound operator and by ++
   and -- before and after their operand, and read back; an element of a
   shared array indexed by a variable, stored with a call's result; a
   shared member of a structure and a member of a shared structure; the
   same stores in a function compiled for size. No interrupt comes here, so
   each value must be what a plain store leaves. SDCC and cc65 take neither
   word: the values are worked out by hand, and were checked with gcc on
   the host, both words defined away and the types narrowed to the
   dialect's widths. */
struct channel {
  int id;
  shared long total;
};
struct sample {
  int id;
  long value;
  float level;
};
shared long ticks;
shared unsigned long mask;
shared float level;
protected long boots;
shared long history[4];
struct channel inputs[2];
shared struct sample latest;
long plain;
long r_assigned[5]; /* expect 100000 -7 200003 -7 1 */
long r_compound[10]; /* expect 100005 99995 300000 33333 3 24 3 7 12 4 */
unsigned long r_mask[3]; /* expect 4042322160 252645135 4294901760 */
long r_steps[8]; /* expect 11 11 11 10 10 11 11 11 */
float r_level[4]; /* expect 2.5 3.5 4.5 1.75 */
long r_boots[3]; /* expect 1 2 -40000 */
long r_history[4]; /* expect 0 30000 -60000 7 */
long r_members[4]; /* expect 70000 70005 123456 123455 */
long r_size[4]; /* expect 500 501 -500 70000 */
int r_id; /* expect 9 */

long tripled(long v)
{
  return v * 3;
}

size void tally(long start)
{
  ticks = start;
  r_size[0] = ticks;
  ticks++;
  r_size[1] = ticks;
  plain = -start;
  r_size[2] = plain;
  plain += 70500;
  r_size[3] = plain;
}

main()
{
  int k;
  long v;

  ticks = 100000;
  r_assigned[0] = ticks;
  v = -7;
  ticks = v;
  r_assigned[1] = ticks;
  ticks = v * -2 + 199989;
  r_assigned[2] = ticks;
  r_assigned[3] = boots = ticks = v;
  if (ticks = 1)
    r_assigned[4] = ticks;

  ticks = 100000;
  ticks += 5;
  r_compound[0] = ticks;
  ticks -= 10;
  r_compound[1] = ticks;
  ticks = 100000;
  ticks *= 3;
  r_compound[2] = ticks;
  ticks /= 9;
  r_compound[3] = ticks;
  ticks %= 10;
  r_compound[4] = ticks;
  ticks <<= 3;
  r_compound[5] = ticks;
  ticks >>= 3;
  r_compound[6] = ticks;
  ticks |= 4;
  r_compound[7] = ticks;
  ticks ^= 11;
  r_compound[8] = ticks;
  ticks &= 6;
  r_compound[9] = ticks;

  mask = 0xF0F0F0F0;
  r_mask[0] = mask;
  mask >>= 4;
  r_mask[1] = mask;
  mask = ~0xFFFFL;
  r_mask[2] = mask;

  ticks = 10;
  r_steps[0] = ++ticks;
  r_steps[1] = ticks++;
  ticks--;
  r_steps[2] = ticks;
  r_steps[3] = --ticks;
  r_steps[4] = ticks--;
  ticks++;
  ++ticks;
  r_steps[5] = ticks;
  r_steps[6] = ticks--;
  r_steps[7] = ++ticks;

  level = 2.5;
  r_level[0] = level;
  level += 1.0;
  r_level[1] = level;
  level++;
  r_level[2] = level;
  level = level / 2 - 0.5;
  r_level[3] = level;

  boots = 0;
  boots++;
  r_boots[0] = boots;
  boots += 1;
  r_boots[1] = boots;
  boots = boots * -20000;
  r_boots[2] = boots;

  for (k = 0; k < 4; k++)
    history[k] = tripled(k * 10000L);
  history[2] = -history[2];
  k = 3;
  history[k] = tripled(2) + 1;
  for (k = 0; k < 4; k++)
    r_history[k] = history[k];

  inputs[1].total = 70000;
  r_members[0] = inputs[1].total;
  inputs[1].total += 5;
  r_members[1] = inputs[1].total;
  latest.id = 9;
  latest.value = 123456;
  r_members[2] = latest.value;
  latest.value--;
  r_members[3] = latest.value;
  r_id = latest.id;

  tally(500);
}
