/* A float's postfix ++ and -- give the value before the step, exactly,
   where stepping back by 1 would round it. */
float r_old[4]; /* expect 0.1 1e-10 16777216.0 -0.0 */
float r_new[4]; /* expect 1.1 1.0 16777216.0 -1.0 */

void main(void) {
  float x;
  x = 0.1;
  r_old[0] = x++;
  r_new[0] = x;
  x = 1e-10;
  r_old[1] = x++;
  r_new[1] = x;
  x = 16777216.0;
  r_old[2] = x++;
  r_new[2] = x;
  x = -0.0;
  r_old[3] = x--;
  r_new[3] = x;
}
