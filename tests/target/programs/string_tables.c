/* Tables of strings: an array of pointers to literals walked by loops and
   counted by sizeof, a menu of structures with a pointer member, the
   longest name found by pointers into the table, the table passed as a
   char ** with its count, rows of a two-dimensional char array, and a
   literal indexed in place. */
char *colours[4] = {"red", "green", "blue", "violet"};
struct entry {
  char *label;
  int key;
};
struct entry menu[3] = {{"open", 'o'}, {"save", 's'}, {"quit", 'q'}};
int r_lengths[4]; /* expect 3 5 4 6 */
int r_longest; /* expect 3 */
char r_initials[4]; /* expect 114 103 98 118 */
char r_last[4]; /* expect 100 110 101 116 */
int r_vowels; /* expect 8 */
int r_found; /* expect 1 */
char r_label[4]; /* expect 115 97 118 101 */
int r_keys; /* expect 339 */
int r_count; /* expect 4 */
int r_total; /* expect 18 */
char r_hex[2]; /* expect 102 99 */
int r_diagonal; /* expect 303 */

int length(char *s) {
  int n;
  n = 0;
  while (s[n])
    n++;
  return n;
}

int find(int key) {
  int i;
  for (i = 0; i < 3; i++)
    if (menu[i].key == key)
      return i;
  return -1;
}

char grid[3][4] = {"abc", "def", "ghi"};

int total_length(int argc, char **argv) {
  int i, t;
  t = 0;
  for (i = 0; i < argc; i++)
    t += length(argv[i]);
  return t;
}

char hex_digit(int v) { return "0123456789abcdef"[v & 15]; }

int diagonal(char g[][4], int n) {
  int i, s;
  s = 0;
  for (i = 0; i < n; i++)
    s += g[i][i];
  return s;
}

void main(void) {
  int i, j, best, n;
  char c;
  char **p;
  best = 0;
  for (i = 0; i < 4; i++) {
    r_lengths[i] = length(colours[i]);
    if (r_lengths[i] > r_lengths[best])
      best = i;
    r_initials[i] = *colours[i];
    n = r_lengths[i] - 1;
    r_last[i] = colours[i][n];
  }
  r_longest = best;
  r_vowels = 0;
  for (p = colours; p < colours + 4; p++)
    for (j = 0; (c = (*p)[j]) != 0; j++)
      if (c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u')
        r_vowels++;
  r_found = find('s');
  for (j = 0; j < 4; j++)
    r_label[j] = menu[r_found].label[j];
  r_keys = 0;
  for (i = 0; i < 3; i++)
    r_keys += menu[i].key;
  r_count = sizeof colours / sizeof colours[0];
  r_total = total_length(r_count, colours);
  r_hex[0] = hex_digit(length(colours[3]) * 3 - 3);
  r_hex[1] = hex_digit(0x1C);
  r_diagonal = diagonal(grid, 3);
}
