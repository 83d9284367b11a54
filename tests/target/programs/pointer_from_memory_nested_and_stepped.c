/* Pointers read from memory and indexed by expressions with code, beside
   pointer_from_memory_indexed: two levels down, stepped in place, indexed
   by a call's result and in a loop; and the forms that always went right
   (an array member, a row of a two-dimensional array, an index without
   code, a constant row, a named pointer). */
char *names[3] = {"red", "green", "blue"};
char word[4];
char *words[2];
struct entry {
  int id;
  char code[4];
};
struct entry entries[2];
char grid[2][3];
char r_two_levels; /* expect 101 */
char r_stepped; /* expect 101 */
int r_pointer_kept; /* expect 1 */
char r_call_index; /* expect 117 */
int r_letters; /* expect 606 */
char r_member_array; /* expect 67 */
char r_grid; /* expect 81 */
char r_same_index; /* expect 114 */
char r_constant_row; /* expect 114 */
char r_named_pointer; /* expect 108 */

int plus(int a, int b) { return a + b; }

void main(void) {
  int k, i;
  char **pp;
  char ***ppp;
  char *p;
  k = 0;
  pp = names;
  ppp = &pp;
  r_two_levels = ppp[0][k][k + 1];
  word[0] = 'a';
  word[1] = 'b';
  word[2] = 'c';
  words[0] = word;
  words[k][k + 2] += 2;
  r_stepped = word[2];
  r_pointer_kept = words[0] == word;
  r_call_index = names[2][plus(k, 2)];
  r_letters = 0;
  for (i = 0; i < 3; i++)
    r_letters += names[i][i + 1] * (i + 1);
  entries[1].code[2] = 'C';
  k = 1;
  r_member_array = entries[k].code[k + 1];
  k = 0;
  grid[k][k + 1] = 'Q';
  r_grid = grid[0][1];
  r_same_index = names[k][k];
  r_constant_row = names[1][k + 1];
  p = names[2];
  r_named_pointer = p[k + 1];
}
