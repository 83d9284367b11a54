/* A char's ++ and --, before and after its operand, stored into a wider
   destination: int, unsigned, long, unsigned long and float locals,
   elements of local and global arrays indexed by a variable, members of a
   local structure and of one reached through a pointer, a global and a
   static; the char a global, a member, an element and a local, with its
   top bit set, and cast to a wider type on the way. */
struct reading {
  int count;
  unsigned seen;
  long total;
  unsigned long mask;
  float mean;
};
unsigned char level;
unsigned char levels[3];
struct tank {
  unsigned char level;
  int id;
} tank;
struct reading log[3];
long g_total;
int r_int[4]; /* expect 159 159 159 161 */
unsigned r_unsigned[4]; /* expect 159 160 162 158 */
long r_long[8]; /* expect 159 158 160 159 158 199 201 160 */
unsigned long r_ulong[3]; /* expect 158 161 158 */
float r_float[4]; /* expect 159.0 160.0 159.0 157.0 */

void record(struct reading *p, int k) {
  int n;
  unsigned u;
  long total;
  unsigned long mask;
  float mean;
  long totals[3];
  struct reading here;
  static long kept;
  unsigned char mine;
  level = 0x9F;
  n = level--;
  r_int[0] = n;
  u = ++level;
  r_unsigned[0] = u;
  total = level--;
  r_long[0] = total;
  mask = level++;
  r_ulong[0] = mask;
  mean = level--;
  r_float[0] = mean;

  levels[k] = 0x9F;
  totals[k] = --levels[k];
  r_long[1] = totals[k];
  log[k].count = ++levels[k];
  r_int[1] = log[k].count;
  here.total = ++levels[k];
  r_long[2] = here.total;
  p->mask = ++levels[k];
  r_ulong[1] = p->mask;

  tank.level = 0x9F;
  here.mean = ++tank.level;
  r_float[1] = here.mean;
  p->seen = tank.level--;
  r_unsigned[1] = p->seen;
  g_total = tank.level--;
  r_long[3] = g_total;
  kept = tank.level--;
  r_long[4] = kept;

  mine = 0xC7;
  totals[k + 1] = mine++;
  r_long[5] = totals[k + 1];
  here.total = ++mine;
  r_long[6] = here.total;

  level = 0x9F;
  p->count = (int)level++;
  r_int[2] = p->count;
  total = (long)level--;
  r_long[7] = total;
  mean = (float)level--;
  r_float[2] = mean;
  log[k].mask = (unsigned long)level--;
  r_ulong[2] = log[k].mask;
  here.seen = (unsigned)++level + 4;
  r_unsigned[2] = here.seen;
  log[k + 1].count = (int)level++ + 3;
  r_int[3] = log[k + 1].count;
  p->mean = (int)--level - 1;
  r_float[3] = p->mean;
  here.seen = level--;
  r_unsigned[3] = here.seen;
}

void main(void) {
  record(&log[2], 0);
}
