/* A string literal indexed up to its terminating zero: a loop that walks
   a literal until its zero, the zero read at a constant index and at a
   variable one, and each letter read by index as it is printed. */
int printf(char *format, ...);

int r_length; /* expect 5 */
int r_zero[2]; /* expect 0 0 */
int r_letter[2]; /* expect 99 108 */
/* prints "hello has 5 letters: h e l l o\n" */

void main(void) {
  int i;
  int k;
  for (i = 0; "hello"[i]; i++)
    ;
  r_length = i;
  r_zero[0] = "abc"[3];
  k = 2;
  r_zero[1] = "xy"[k];
  r_letter[0] = "abc"[k];
  r_letter[1] = "hello"[k + 1];
  printf("hello has %d letters:", r_length);
  for (i = 0; "hello"[i] != 0; i++)
    printf(" %c", "hello"[i]);
  printf("\n");
}
