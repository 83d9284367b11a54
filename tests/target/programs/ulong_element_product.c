/* An unsigned long element, indexed by a remainder, multiplied in place by
   a local that was cleared with ^=. */
int index_source = 23775;
unsigned long factor_source = 112UL;
unsigned long r_product[3]; /* expect 0 4294967243 4294967243; sdcc 4294901760 4294967243 4294967243: its product in place by a local cleared with ^= is wrong */

void main(void) {
  unsigned long factor;
  int i;
  for (i = 0; i < 3; i++)
    r_product[i] = 0xFFFFFFCBUL;
  factor = factor_source;
  factor ^= factor;
  r_product[(unsigned)(index_source) % 3u] *= factor;
}
