/* A condition that is always false, converted to unsigned long and then
   to unsigned, stored into an unsigned element: only the element's two
   bytes are written. */
const long source = 5L;
unsigned r_elements[4]; /* expect 100 101 0 103; sdcc 100 101 0 0: its store of a long false condition into an unsigned writes four bytes */

void store(int index) { r_elements[(unsigned)(index) % 4u] = (unsigned)(unsigned long)(source && 0); }

void main(void) {
  int k;
  for (k = 0; k < 4; k++)
    r_elements[k] = 100 + k;
  store(10574);
}
