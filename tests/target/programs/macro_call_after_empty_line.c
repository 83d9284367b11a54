/* A function-like macro whose "(" follows on a later line, after an
   empty line: the macro is expanded, not the function of the same name
   called. */
int twice(int n) { return n * 2; }
#define twice(n) ((n) * 20)

int r_next_line; /* expect 100 */
int r_after_empty; /* expect 100 */

void main(void) {
  int b;
  b = twice
  (5);
  r_next_line = b;
  b = twice

  (5);
  r_after_empty = b;
}
