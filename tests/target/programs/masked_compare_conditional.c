/* A masked int compared with a conditional whose condition compares longs:
   the comparison keeps its left operand while the conditional is worked
   out. */
union words {
  char all[16];
  long l[4];
  unsigned long u;
};
const union words g_init = {{220, 166, 59, 83, 8, 49, 171, 114, 162, 94, 217, 120, 148, 83, 111, 203}};
int g_then = 104;
int g_else = 1;
int r_chosen;        /* expect 1 */
unsigned r_compared; /* expect 0; sdcc 1: its masked left operand is lost while the conditional on the right compares longs */

int choose(void) {
  union words local[2];
  int k;
  for (k = 0; k < 2; k++)
    local[k] = g_init;
  return (local[1].l[3] >= g_init.l[0]) ? g_then : g_else;
}

unsigned compare(void) {
  union words local[2];
  int k;
  for (k = 0; k < 2; k++)
    local[k] = g_init;
  return (unsigned)((11 & (int)(g_init.u)) <= ((local[1].l[3] >= g_init.l[0]) ? g_then : g_else));
}

void main(void) {
  r_chosen = choose();
  r_compared = compare();
}
