/* Functions defined in the old style, their parameters declared in
   another order than the name list, one of them never declared (an
   int). */
long swapped(a, b)
long b;
int a;
{
  return a * 1000L + b;
}

long chars(a, b, c)
char a, c;
int b;
{
  return a * 100000L + b * 100L + c;
}

int undeclared(a, b)
long b;
{
  return a + (int)(b / 2);
}

int in_order(a, b)
int a;
int b;
{
  return a - b;
}

long r_swapped; /* expect 7005 */
long r_chars; /* expect 100401 */
int r_undeclared; /* expect 13 */
int r_in_order; /* expect 4 */

void main(void) {
  r_swapped = swapped(7, 5L);
  r_chars = chars(1, 4, 1);
  r_undeclared = undeclared(3, 20L);
  r_in_order = in_order(9, 5);
}
