/* The value of a structure or union assignment is its left operand, in a
   chain, through a member, as an argument and as a result; globals,
   locals and elements through a pointer. */
struct pair {
  unsigned f0;
  unsigned f1;
};
union word {
  unsigned u;
  char b[2];
};
struct pair g_a = {1, 2}, g_b = {3, 4}, g_c = {5, 6};
struct pair g_x, g_y, g_list[3];
union word g_u, g_v, g_w;
unsigned r_chain[4]; /* expect 5 6 5 6 */
unsigned r_member; /* expect 6 */
unsigned r_locals[4]; /* expect 7 8 8 7 */
unsigned r_union[2]; /* expect 0x1234 0x1234 */
char r_union_byte; /* expect 0x34 */
unsigned r_argument; /* expect 12 */
unsigned r_result; /* expect 10 */
unsigned r_elements[4]; /* expect 5 6 5 6 */

unsigned twice(unsigned v) { return v * 2; }

unsigned member_of_copy(void) {
  struct pair local;
  return (local = g_c).f0 * 2;
}

void main(void) {
  struct pair p, q, s;
  struct pair *ptr;
  g_x = g_a;
  g_y = g_b;
  g_x = (g_y = g_c);
  r_chain[0] = g_x.f0;
  r_chain[1] = g_x.f1;
  r_chain[2] = g_y.f0;
  r_chain[3] = g_y.f1;
  r_member = (g_y = g_c).f1;
  s.f0 = 7;
  s.f1 = 8;
  p = q = s;
  r_locals[0] = p.f0;
  r_locals[1] = q.f1;
  r_locals[2] = (q = s).f1;
  r_locals[3] = (p = q).f0;
  g_w.u = 0x1234;
  g_u = (g_v = g_w);
  r_union[0] = g_u.u;
  r_union[1] = g_v.u;
  r_union_byte = (g_u = g_w).b[0];
  r_argument = twice((g_y = g_c).f1);
  r_result = member_of_copy();
  ptr = &g_list[1];
  g_list[2] = (*ptr = g_c);
  r_elements[0] = g_list[1].f0;
  r_elements[1] = g_list[1].f1;
  r_elements[2] = g_list[2].f0;
  r_elements[3] = g_list[2].f1;
}
