/* A report printed as a board program prints one: a table of structures
   with printf's %s, %c, %u and %x (the library's printf takes no field
   width: names are padded by hand), lines built with putchar and puts, a
   printf called through a function pointer, and the counts printf and
   puts return. (printf, putchar and puts are declared as the library
   declares them, for the outside compilers.) */
int printf(char *format, ...);
int putchar(int c);
int puts(char *s);

struct sensor {
  char *name;
  char unit;
  unsigned reading;
};
struct sensor sensors[3] = {{"oven", 'C', 215}, {"tank", 'l', 1500}, {"fan", '%', 64}};

int r_printed; /* expect 45 */
int r_over; /* expect 1 */
/* prints "oven  215 C (d7)\n" */
/* prints "tank  1500 l (5dc)\n" */
/* prints "fan   64 % (40)\n" */
/* prints "--------\n" */
/* prints "over: tank\n" */
/* prints "[3 sensors]" */

void rule(int width) {
  int i;
  for (i = 0; i < width; i++)
    putchar('-');
  putchar('\n');
}

void main(void) {
  int i, n;
  int (*say)(char *, ...);
  r_printed = 0;
  for (i = 0; i < 3; i++) {
    r_printed += printf("%s", sensors[i].name);
    for (n = 0; sensors[i].name[n]; n++)
      ;
    for (; n < 6; n++)
      putchar(' ');
    r_printed += printf("%u %c (%x)\n", sensors[i].reading, sensors[i].unit, sensors[i].reading);
  }
  rule(8);
  r_over = 0;
  for (i = 0; i < 3; i++)
    if (sensors[i].reading > 1000) {
      printf("over: ");
      puts(sensors[i].name);
      r_over++;
    }
  say = printf;
  say("[%d %s]", 3, "sensors");
}
