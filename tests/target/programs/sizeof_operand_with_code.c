/* sizeof of operands that would compile to code (a subscript by a
   variable, arithmetic on it) while a value waits to be used: the
   destination of a store to a local, a global, through a pointer and to
   an element, the left operand of an operator, a subscript's base and a
   compound assignment, in int, long and char. sizeof leaves no code. */
int a[5];
int g;
int calls;
int r_local; /* expect 2 */
int r_global; /* expect 8 */
int r_through_pointer; /* expect 2 */
int r_element; /* expect 2 */
int r_left; /* expect 8 */
int r_call_left; /* expect 5 */
int r_compound; /* expect 12 */
int r_base; /* expect 40 */
long r_long; /* expect 4 */
char r_char; /* expect 2 */

int f(void) {
  calls++;
  return 7;
}

void main(void) {
  int i, j, n;
  long ln;
  char c;
  int *p;
  i = 2;
  j = 3;
  for (n = 0; n < 5; n++)
    a[n] = n * 10;
  n = 0;
  n = sizeof(a[i]);
  r_local = n;
  g = (i * 3) + sizeof(a[i]);
  r_global = g;
  p = &n;
  *p = sizeof(a[i]);
  r_through_pointer = n;
  a[j] = sizeof(a[i]);
  r_element = a[j];
  r_left = (i * 3) + sizeof(a[i]);
  calls = 0;
  r_call_left = f() - sizeof(a[i]);
  n = 10;
  n += sizeof(a[i]);
  r_compound = n;
  p = a;
  r_base = (p + 1)[sizeof(a[i]) + 1];
  ln = sizeof(a[i]) * 2;
  r_long = ln;
  c = sizeof(a[i] + a[j]);
  r_char = c;
}
