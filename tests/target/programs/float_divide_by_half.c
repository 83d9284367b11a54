/* A float local divided by the constants 0.5 and 0.25: the quotients
   multiply it by two and by four. */
float r_halved;  /* expect -72; sdcc 0.5: its quotient of a local by 0.5 is the divisor */
float r_quarter; /* expect -144; sdcc 0.25: its quotient of a local by 0.25 is the divisor */

void main(void) {
  float v;
  v = (-36.0);
  r_halved = v / 0.5;
  r_quarter = v / 0.25;
}
