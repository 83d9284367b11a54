/* The help's first program as a newcomer types it, main() without a
   return type and a global summed by a loop, then a printf loop printing
   a table: numbers, a negative, hex, a character, a string and a percent
   sign. (printf is declared as the library declares it, for the outside
   compilers.) */
int printf(char *format, ...);

int total;
int r_total; /* expect 45 */
int r_printed; /* expect 82 */
/* prints "square table\n" */
/* prints "1: 1 -1 0x1 a\n" */
/* prints "2: 4 -4 0x4 b\n" */
/* prints "3: 9 -9 0x9 c\n" */
/* prints "4: 16 -16 0x10 d\n" */
/* prints "done, 100%" */

main()
{
  int i;
  for (i = 0; i < 10; i++)
    total = total + i;
  r_total = total;
  r_printed = printf("%s\n", "square table");
  for (i = 1; i <= 4; i++)
    r_printed += printf("%d: %u %d 0x%x %c\n", i, i * i, -i * i, i * i, 'a' + i - 1);
  r_printed += printf("done, 100%%");
}
