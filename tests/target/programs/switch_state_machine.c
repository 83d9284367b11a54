/* A number scanner as a state machine: a switch on the state inside a
   switch on the character class, with fall-through, default in the
   middle, continue and break of the loop around, a switch on a long
   converted to int, a return from inside a case, case labels of character
   constants and sizeof, a switch of only a default and an empty one, and
   goto for the error exit, to start a field again and out of two loops
   from inside a switch. */
#define START 0
#define SIGN 1
#define DIGITS 2
#define DONE 3

char input[] = "12,-7,+30,x5,,400";
int values[8];
int count;

int class_of(char c) {
  switch (c) {
  case '0': case '1': case '2': case '3': case '4':
  case '5': case '6': case '7': case '8': case '9':
    return 'd';
  case '+':
  case '-':
    return 's';
  case ',':
  case 0:
    return 'e';
  }
  return '?';
}

/* Scans the comma-separated numbers; a bad field counts as an error and
   is skipped up to the next comma. */
int scan(char *s) {
  int state, value, negative, errors;
  char c;
  errors = 0;
  count = 0;
next_field:
  state = START;
  value = 0;
  negative = 0;
  for (;; s++) {
    c = *s;
    switch (class_of(c)) {
    case 's':
      if (state != START)
        goto bad;
      negative = c == '-';
      state = SIGN;
      continue;
    default:
      goto bad;
    case 'd':
      value = value * 10 + (c - '0');
      state = DIGITS;
      break;
    case 'e':
      switch (state) {
      case DIGITS:
        values[count++] = negative ? -value : value;
        /* fall through */
      case START:
        if (c == 0)
          return errors;
        s++;
        goto next_field;
      default:
        goto bad;
      }
    }
  }
bad:
  errors++;
  while (*s != ',' && *s != 0)
    s++;
  if (*s == 0)
    return errors;
  s++;
  goto next_field;
}

int weekday_hours(long day) {
  switch ((int)(day % 7L)) {
  case 0:
  case 6:
    return 0;
  case 5:
    return 6;
  default:
    return 8;
  }
}

int grid[3][3];

/* Where `want` stands in the grid, as row * 3 + column; -1 if nowhere. */
int find(int want) {
  int i, j;
  for (i = 0; i < 3; i++)
    for (j = 0; j < 3; j++)
      switch (grid[i][j] - want) {
      case 0:
        goto found;
      default:
        continue;
      }
  return -1;
found:
  return i * 3 + j;
}

int size_class(int bytes) {
  switch (bytes) {
  case sizeof(char):
    return 'b';
  case sizeof(int):
    return 'w';
  case sizeof(long):
    return 'l';
  }
  return '?';
}

int only_default(int v) {
  switch (v) {
  default:
    v++;
  }
  switch (v) {
  }
  return v;
}

int r_errors; /* expect 1 */
int r_count; /* expect 4 */
int r_values[4]; /* expect 12 -7 30 400 */
int r_hours; /* expect 38 */
int r_empty; /* expect 0 */
int r_found[2]; /* expect 7 -1 */
int r_sizes; /* expect 164 */
int r_default; /* expect 5 */

void main(void) {
  long day;
  int i;
  r_errors = scan(input);
  r_count = count;
  for (i = 0; i < count; i++)
    r_values[i] = values[i];
  r_hours = 0;
  for (day = 70000L; day < 70007L; day++)
    r_hours += weekday_hours(day);
  r_empty = scan("");
  for (i = 0; i < 9; i++)
    grid[i / 3][i % 3] = i + 1;
  r_found[0] = find(8);
  r_found[1] = find(10);
  r_sizes = size_class(sizeof(long)) + size_class(sizeof(int)) - size_class(3);
  r_default = only_default(4);
}
