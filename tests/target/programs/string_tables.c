/* Tables of strings: an array of pointers to literals walked by loops, a
   menu of structures with a pointer member, and the longest name found by
   pointers into the table. */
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
}
