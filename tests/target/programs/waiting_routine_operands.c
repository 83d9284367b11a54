/* A long or float left operand waiting while the right operand calls a
   run-time routine (int division and remainder, float conversion, long
   division, an element scaled by a call) that uses the registers it waits
   in. */
struct odd { char pad[5]; long v; };

struct odd g_odd[4];
int g_int = 1000;
int g_divisor = 7;
unsigned g_unsigned = 50000u;
unsigned g_small = 13u;

long r_long[10]; /* expect 100004 300006 29487 100003 300777 99990 366778 266667 1800554 99574 */
unsigned long r_ulong[3]; /* expect 323610000 107870002 4294967286 */
float r_float[3]; /* expect 152.0 -33188.5 19.0 */

void main(void) {
  long x, y;
  unsigned long u;
  float f, h;
  int i, j;
  x = 100000L;
  y = 3L;
  i = 9;
  j = 2;
  u = 70000UL;
  f = 2.5;
  h = 4.0;
  g_odd[1].v = 555L;
  g_odd[2].v = 777L;
  r_long[0] = x + i / j;
  r_long[1] = x * y + g_int % g_divisor;
  r_long[2] = x / y - (long)(g_unsigned / g_small);
  r_long[3] = (x | y) + g_odd[i % 3].v;
  r_long[4] = x * y + g_odd[(g_int / g_divisor) & 3].v;
  r_long[5] = x - (long)(f * h);
  r_long[6] = (x << 2) - (x / y) + (g_int / i);
  r_long[7] = x * y - (x / y) * (g_int % 3);
  r_long[8] = (x + y) * (long)(i * j) + (long)(g_int / j);
  x -= (long)(g_int / g_divisor) * y;
  r_long[9] = x;
  u *= (unsigned long)(g_unsigned / g_small) + (unsigned long)g_odd[j].v;
  r_ulong[0] = u;
  r_ulong[1] = u / 3UL + (g_unsigned % g_small);
  r_ulong[2] = u % 1000UL - (unsigned long)(f * h);
  r_float[0] = f * h + (float)(g_int / g_divisor);
  r_float[1] = f - (float)(x / y);
  h += f * (float)(g_int % g_divisor);
  r_float[2] = h;
}
