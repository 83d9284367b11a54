/* Structures and unions returned by value, of three, five, seven, eight
   and eleven bytes: returned from a local and from a parameter, passed on
   to another call (also through a function pointer and recursively), used
   for a member of the result, assigned, discarded and in a comma
   expression. SDCC returns no structure and cc65 none of these sizes: the
   values are worked out by hand, and were checked with gcc on the host,
   the types narrowed to the dialect's widths (int16_t, int32_t,
   uint8_t). */
struct rgb {
  unsigned char r, g, b;
};
struct span {
  long start;
  char unit;
};
struct box {
  int x0, y0, x1, y1;
};
union number {
  long whole;
  char text[5];
};

struct rgb darker(struct rgb c) {
  c.r /= 2;
  c.g /= 2;
  c.b /= 2;
  return c;
}

struct span later(struct span s, long by) {
  s.start += by;
  return s;
}

long length(struct span s) { return s.unit == 'k' ? s.start * 1000L : s.start; }

struct box square(int x, int y, int side) {
  struct box b;
  b.x0 = x;
  b.y0 = y;
  b.x1 = x + side;
  b.y1 = y + side;
  return b;
}

struct box moved(struct box b, int dx) {
  b.x0 += dx;
  b.x1 += dx;
  return b;
}

union number from_text(char *s) {
  union number n;
  int i;
  for (i = 0; i < 4; i++)
    n.text[i] = s[i];
  n.text[4] = 0;
  return n;
}

struct vec {
  int v[3];
  char tag;
};
struct pair {
  struct vec a;
  long k;
};

struct vec make_vec(int a, int b, int c) {
  struct vec r;
  r.v[0] = a;
  r.v[1] = b;
  r.v[2] = c;
  r.tag = 'v';
  return r;
}

int sum(struct vec x) { return x.v[0] + x.v[1] + x.v[2]; }

struct vec doubled(struct vec x) {
  int i;
  for (i = 0; i < 3; i++)
    x.v[i] *= 2;
  return x;
}

struct pair make_pair(struct vec a, long k) {
  struct pair p;
  p.a = a;
  p.k = k;
  return p;
}

/* Steps the copy's first element on each level down. */
int depth(struct vec x, int n) {
  if (n == 0)
    return sum(x);
  x.v[0]++;
  return depth(x, n - 1);
}

int calls;
struct box counted(void) {
  calls++;
  return square(calls, -calls, 10);
}

char r_dark[3]; /* expect 100 50 25 */
char r_darkest; /* expect 12 */
long r_length[2]; /* expect 12000 12345 */
int r_box[4]; /* expect 5 2 9 6 */
int r_member[2]; /* expect 8 13 */
long r_text; /* expect 0x64636261 */
char r_terminator; /* expect 0 */
int r_calls; /* expect 3 */
int r_vec[5]; /* expect 12 12 11 15 3 */
long r_pair; /* expect 100008 */
char r_tag; /* expect 118 */
int r_comma; /* expect 5 */

void main(void) {
  struct rgb c;
  struct span s;
  struct box b;
  union number n;
  struct vec v, w;
  struct pair p;
  int (*summer)(struct vec);
  c.r = 200;
  c.g = 100;
  c.b = 50;
  r_darkest = darker(darker(darker(darker(c)))).r;
  c = darker(c);
  r_dark[0] = c.r;
  r_dark[1] = c.g;
  r_dark[2] = c.b;
  s.start = 12;
  s.unit = 'k';
  r_length[0] = length(s);
  s.unit = 'm';
  r_length[1] = length(later(s, 12333L));
  b = moved(square(1, 2, 4), 4);
  r_box[0] = b.x0;
  r_box[1] = b.y0;
  r_box[2] = b.x1;
  r_box[3] = b.y1;
  r_member[0] = square(3, 4, 5).x1;
  r_member[1] = moved(square(3, 4, 5), 5).x1;
  n = from_text("abcd");
  r_text = n.whole;
  r_terminator = from_text("wxyz").text[4];
  calls = 0;
  counted();
  counted();
  r_comma = (counted(), 5);
  r_calls = calls;
  v = make_vec(1, 2, 3);
  r_vec[0] = sum(doubled(v));
  w = doubled(doubled(v));
  r_vec[1] = w.v[2];
  p = make_pair(w, 100000L);
  r_pair = p.k + p.a.v[1];
  r_vec[2] = depth(v, 5);
  summer = sum;
  r_vec[3] = summer(make_vec(4, 5, 6));
  r_vec[4] = make_vec(1, 2, 3).v[2];
  r_tag = make_vec(0, 0, 0).tag;
}
