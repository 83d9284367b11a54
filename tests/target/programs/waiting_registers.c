/* A value waiting in the registers while the next operand is loaded:
   compound assignments whose right side needs the registers, on locals, globals,
   indexed structure members and objects reached by pointers of each width,
   and computed left operands beside a right operand whose index is scaled
   by element sizes that multiply by a call, by a sequence and by shifts. */
struct big { char pad[15]; long l; float f; int i; char c; };
/* Each of these four types gives its array elements a different size, so every indexed read below
   scales the index by a different factor. */
struct five { char c; long l; };
struct six { int i; long l; };
struct ten { int i; long l; float f; };
struct three { char c; int i; };

long r_long[15]; /* expect 90 93 18 1851847 123446 6032 985 69982 6122 123521 -69994 1849690 6107 70057 -246792 */
float r_float[11]; /* expect 1.0 9.0 -2.75 0.75 7.5 4.5 6.5 6.75 37.5 3.75 2.5 */
int r_int[12]; /* expect 36 32 4509 286 32 986 -12 391 73 66 4322 -567 */
char r_char[11]; /* expect 94 9 62 10 11 16 38 14 17 139 70 */
unsigned long r_ulong; /* expect 3 */

long gl = 5;
float gf = 2.0;
int gi = 7;
char gc = 3;
struct big big[3];
struct five five[3];
struct six six[3];
struct ten ten[3];
struct three three[3];
long gx;
float gs;
int gn;
char gch;

void locals(int k, int i) {
  long x;
  unsigned long b;
  float s;
  int n;
  char c;
  /* With k 15 and i 1 from main, the element reads trace as 7 + 123456 * 15 = 1851847 for
     r_long[3] and 1.0 - 0.25 * 15 = -2.75 for r_float[2]. */
  x = 100; x -= gl * 2; r_long[0] = x;
  x = 100; x -= gl + 2; r_long[1] = x;
  x = 3; x *= gl + 1; r_long[2] = x;
  x = 7; x += six[i].l * k; r_long[3] = x;
  /* With i 1, 1UL << 1 is 2, so b ends as 3. */
  b = 1; b |= 1UL << i; r_ulong = b;
  s = 0.0; s += 1.0 / i; r_float[0] = s;
  s = 3.0; s *= gf + 1.0; r_float[1] = s;
  s = 1.0; s -= ten[i].f * k; r_float[2] = s;
  n = 50; n -= gi * 2; r_int[0] = n;
  n = 4; n *= gi + 1; r_int[1] = n;
  n = 9; n += three[i].i * k; r_int[2] = n;
  c = 100; c -= gc * 2; r_char[0] = c;
  c = 5; c += gc + 1; r_char[1] = c;
  c = 2; c += five[i].c * k; r_char[2] = c;
}

void members(int k, int i) {
  /* six[1].l becomes 123456 - 10 = 123446, and pointers, computed and globals later read it and
     the other elements changed here. */
  six[i].l -= gl * 2; r_long[4] = six[i].l;
  /* six[k] is six[2], so big[1].l becomes 6050 + -9 * 2 = 6032. */
  big[i].l += six[k].l * k; r_long[5] = big[i].l;
  ten[i].f += 1.0 / k; r_float[3] = ten[i].f;
  big[i].f *= ten[k].f + gf; r_float[4] = big[i].f;
  three[i].i -= gi * 2; r_int[3] = three[i].i;
  big[i].i += three[k].i * k; r_int[4] = big[i].i;
  five[i].c += gc * 2; r_char[3] = five[i].c;
  big[i].c -= five[k].c + gc; r_char[4] = big[i].c;
}

void pointers(int k, int i, long *pl, float *pf, int *pn, char *pc) {
  *pl -= gl * 3; r_long[6] = *pl;
  /* pl[i] is longs[1]: 70000 + -9 * 2 = 69982, which computed reads back through its own pl. */
  pl[i] += six[k].l * k; r_long[7] = pl[i];
  *pf += gf * 2.0; r_float[5] = *pf;
  pf[i] -= ten[k].f / k; r_float[6] = pf[i];
  *pn -= gi * 2; r_int[5] = *pn;
  /* three[2].i is -4, so 6 * (-4 + 2) = -12. */
  pn[i] *= three[k].i + k; r_int[6] = pn[i];
  *pc += gc * 2; r_char[5] = *pc;
  pc[i] += five[k].c + k; r_char[6] = pc[i];
}

void computed(int k, int i, struct big *pb, long *pl) {
  /* The long division truncates: 6032 / 1000 is 6, and 6 * 15 + 6032 = 6122. */
  r_long[8] = big[i].l / 1000 * k + big[i].l;
  r_long[9] = gl * k + six[i].l;
  r_long[10] = (gl + 1) - five[i].l;
  r_long[11] = six[i].l * k + ten[i].l;
  r_long[12] = gl * k + pb[i].l;
  /* pl is longs again, so 5 * 15 + 69982 = 70057. */
  r_long[13] = gl * k + pl[i];
  r_float[7] = gf * 3.0 + ten[i].f;
  r_float[8] = gf * k + big[i].f;
  r_float[9] = ten[i].f * k - pb[i].f;
  r_int[7] = gi * k + three[i].i;
  r_int[8] = gi * k - big[i].i;
  r_int[9] = (gi + k) * six[i].i;
  r_int[10] = three[i].i * k + pb[i].i;
  r_char[7] = (int)(gc + 1) + five[i].c;
  r_char[8] = gc * 2 + big[i].c;
  /* Both members hold the values members left: 10 * 15 - 11 = 139. */
  r_char[9] = five[i].c * k - pb[i].c;
}

void globals(int k, int i) {
  /* six[1].l still holds 123446 from members, so 100 - 246892 = -246792. */
  gx = 100; gx -= six[i].l * k; r_long[14] = gx;
  gs = 1.0; gs += ten[i].f * k; r_float[10] = gs;
  gn = 5; gn -= three[i].i * k; r_int[11] = gn;
  gch = 50; gch += five[i].c * k; r_char[10] = gch;
}

void main(void) {
  long longs[3];
  float floats[3];
  int ints[3];
  char chars[3];
  /* Element 0 of the global arrays is never read, because every call passes i as 1 and any k used
     as an index is 2. */
  big[1].l = 6050; big[1].f = 1.5; big[1].i = 40; big[1].c = 20;
  big[2].l = 1000; big[2].f = 4.0; big[2].i = 11; big[2].c = 9;
  five[1].c = 4; five[1].l = 70000; five[2].c = 6;
  six[1].i = 3; six[1].l = 123456; six[2].l = -9;
  ten[1].l = -2000; ten[1].f = 0.25; ten[2].f = 3.0;
  three[1].i = 300; three[2].i = -4;
  /* The calls must keep this order, since each later function reads elements that an earlier one
     changed. */
  locals(15, 1);
  members(2, 1);
  longs[0] = 1000; longs[1] = 70000;
  floats[0] = 0.5; floats[1] = 8.0;
  ints[0] = 1000; ints[1] = 6;
  chars[0] = 10; chars[1] = 30;
  pointers(2, 1, longs, floats, ints, chars);
  computed(15, 1, big, longs);
  globals(2, 1);
}
