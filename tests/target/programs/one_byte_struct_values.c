/* Structures and unions of one byte passed by value, as first and later
   arguments, and returned: assigned, as a member, discarded, in a comma
   expression and returned from another call's result. SDCC passes no
   structure, and cc65 gets two of them wrong: the values are worked out
   by hand, and were checked with gcc on the host, the types narrowed to
   the dialect's widths (int16_t, uint8_t). */
struct c1 {
  unsigned char a;
};
union u1 {
  unsigned char b;
  char c;
};

struct c1 g;

int get(struct c1 s, int k) { return s.a * 10 + k; }
int last(int k, struct c1 s) { return k * 10 + s.a; }
struct c1 inc(struct c1 s) {
  s.a++;
  return s;
}
struct c1 mk(int v) {
  struct c1 s;
  s.a = v;
  return s;
}
struct c1 mk_twice(int v) { return mk(v * 2); }
union u1 flip(union u1 u) {
  u.b = ~u.b;
  return u;
}

int r_get; /* expect 73 */
int r_last; /* expect 37; cc65 8417: it reads a one-byte structure passed after another argument from the wrong place */
int r_inc; /* expect 11 */
int r_member; /* expect 1 */
int r_comma; /* expect 5 */
int r_twice; /* expect 8 */
int r_flip; /* expect 0xF0 */
int r_after; /* expect 1234; cc65 -245: its calls with one-byte structures overwrite the caller's local */

void main(void) {
  struct c1 s;
  union u1 u;
  int after;
  after = 1234;
  g.a = 7;
  r_get = get(g, 3);
  r_last = last(3, g);
  s.a = 10;
  s = inc(s);
  r_inc = s.a;
  mk(1);
  r_member = mk(3).a == 3;
  r_comma = (mk(2), 5);
  r_twice = mk_twice(4).a;
  u.b = 0x0F;
  r_flip = flip(u).b;
  r_after = after;
}
