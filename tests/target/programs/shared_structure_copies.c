/* Structures declared shared, which are copied whole with interrupts off:
   assigned from a plain structure and to one, from another shared one and
   from a call's result, in a chain, an element of a shared array indexed
   by a variable, passed by value and returned from a function. No
   interrupt comes here, so each copy must be what a plain one leaves.
   SDCC and cc65 take no shared (nor does SDCC pass structures by value):
   the values are worked out by hand, and were checked with gcc on the
   host, shared defined away and the types narrowed to the dialect's
   widths. */
struct reading {
  int channel;
  long value;
  char unit;
};
shared struct reading latest;
shared struct reading readings[3];
struct reading saved;
long r_value[7]; /* expect 1000 -70000 -70000 -70000 -69998 -70000 1000 */
int r_channel[5]; /* expect 1 2 2 2 2 */
char r_unit[3]; /* expect 109 109 115 */

struct reading make(int channel, long value)
{
  struct reading r;
  r.channel = channel;
  r.value = value;
  r.unit = 'm';
  return r;
}

long sum_of(struct reading r)
{
  return r.value + r.channel;
}

struct reading current()
{
  return latest;
}

main()
{
  int k;
  struct reading here;

  saved = make(1, 1000);
  latest = saved;
  r_value[0] = latest.value;
  r_channel[0] = latest.channel;
  r_unit[0] = latest.unit;

  latest = make(2, -70000);
  saved = latest;
  r_value[1] = saved.value;
  r_channel[1] = saved.channel;

  k = 2;
  readings[k] = latest;
  here = readings[2];
  r_value[2] = here.value;
  r_channel[2] = here.channel;
  r_unit[1] = here.unit;

  readings[0] = readings[k];
  r_value[3] = readings[0].value;
  r_value[4] = sum_of(readings[0]);

  here = current();
  r_value[5] = here.value;
  r_channel[3] = here.channel;

  saved.unit = 's';
  saved.value = 1000;
  here = latest = saved;
  r_value[6] = latest.value;
  r_channel[4] = here.channel;
  r_unit[2] = latest.unit;
}
