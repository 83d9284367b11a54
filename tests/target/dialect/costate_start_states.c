/* Each kind of costatement starts as its kind says, in a program without a
   #GLOBAL_INIT: unnamed and always_on ones run from the first turn and
   again from their top after each end, an init_on one runs from the first
   turn until its end, and a named one without a state word is off until
   the program turns it on, then runs once. */
int r_unnamed; /* expect 6 */
int r_always; /* expect 3 */
int r_once; /* expect 2 */
int r_woken; /* expect 1 */
int r_turns; /* expect 6 */

void main(void) {
  for (r_turns = 0; r_turns < 6; r_turns++) {
    costate {
      r_unnamed++;
    }
    costate ticker always_on {
      r_always++;
      yield;
    }
    costate starter init_on {
      r_once++;
      yield;
      r_once++;
    }
    costate sleeper {
      r_woken++;
    }
    if (r_turns == 3)
      sleeper.status = 2;
  }
}
