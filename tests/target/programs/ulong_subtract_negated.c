/* An unsigned long less a constant, less a negated unsigned long local:
   the negation adds the local back. */
const unsigned long source = 3844285979UL;
unsigned long r_local;  /* expect 3844285940; sdcc 3844285979: its value less a constant less a negated local is the value alone */
unsigned long r_global; /* expect 3844285940; sdcc 3844285979: its value less a constant less a negated local is the value alone */

void main(void) {
  unsigned long added;
  unsigned long x;
  added = 19UL;
  x = source;
  r_local = (x - 58UL) - (-added);
  r_global = (source - 58UL) - (-added);
}
