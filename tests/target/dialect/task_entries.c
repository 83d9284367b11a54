/* The routines that enter a task go on from their call's return: into a
   slice's body, into a cofunction's body past the jump to its epilog, in
   root and in extended memory. Without debug code a body starts with its
   first statement's instruction, which must run whole. */
#nodebug
int r_slice[2]; /* expect 5 6 */
int r_root; /* expect 7 */
int r_far; /* expect 8 */
int r_turns; /* expect 2 */

int done;

cofunc int root_body(int x) {
  r_root = x;
  yield;
  return x;
}

xmem cofunc int far_body(int x) {
  r_far = x;
  yield;
  return x;
}

void main(void) {
  for (r_turns = 0; !done && r_turns < 20; r_turns++) {
    slice(40, 5) {
      r_slice[0] = 5;
      yield;
      r_slice[1] = 6;
    }
    costate {
      waitfordone {
        root_body(7);
        far_body(8);
      }
      done = 1;
    }
  }
}
