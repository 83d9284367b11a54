/* A cofunction's everytime block runs at the start of each round but the
   first, which starts the body from its top: over three steps the body
   sees the block's count at 0, 1 and 2, and a second call starts again
   without it. The block sees the parameter and the local the body left.
   A single-user cofunction keeps the same rounds. */
int r_seen[6]; /* expect 0 1 2 2 3 4 */
int r_every[4]; /* expect 11 21 12 22 */
int r_result[2]; /* expect 2 4 */
int r_single_seen[3]; /* expect 0 1 2 */
int r_single_every[2]; /* expect 13 23 */
int r_single_result; /* expect 2 */
int r_turns; /* expect 7 */

int ev;
int seen;
int every;
int single_ev;
int single_seen;
int single_every;
int done;

cofunc int steps(int x) {
  int k;
  everytime {
    ev++;
    r_every[every++] = x + k;
  }
  k = 10;
  r_seen[seen++] = ev;
  yield;
  k = 20;
  r_seen[seen++] = ev;
  yield;
  r_seen[seen++] = ev;
  return ev;
}

scofunc int single(int x) {
  int k;
  everytime {
    single_ev++;
    r_single_every[single_every++] = x + k;
  }
  k = 10;
  r_single_seen[single_seen++] = single_ev;
  yield;
  k = 20;
  r_single_seen[single_seen++] = single_ev;
  yield;
  r_single_seen[single_seen++] = single_ev;
  return single_ev;
}

void main(void) {
  for (r_turns = 0; !done && r_turns < 20; r_turns++) {
    costate {
      waitfordone { r_result[0] = steps(1); }
      waitfordone { r_result[1] = steps(2); }
      waitfordone { r_single_result = single(3); }
      done = 1;
    }
  }
}
