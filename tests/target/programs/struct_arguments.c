/* Structures and unions passed by value, of two, three, four and eight
   bytes, as first, middle and last arguments, and returned: built in a
   local and returned, returned from a call, assigned and given to another
   call. The callee's changes to its copy leave the caller's alone. SDCC
   passes no structure and cc65 gets them wrong: the values are worked out
   by hand, and were checked with gcc on the host, the types narrowed to
   the dialect's widths (int16_t, uint16_t, uint8_t). */
struct point {
  int x;
  int y;
};
struct rgb {
  unsigned char r, g, b;
};
struct box {
  struct point low;
  struct point high;
};
union word {
  unsigned value;
  unsigned char bytes[2];
};

struct point make_point(int x, int y) {
  struct point p;
  p.x = x;
  p.y = y;
  return p;
}

struct point add_points(struct point a, struct point b) {
  a.x += b.x;
  a.y += b.y;
  return a;
}

int area(struct box b) { return (b.high.x - b.low.x) * (b.high.y - b.low.y); }

/* Moves the box's corners apart by `by`, `times` times, in its copy. */
int grown_area(int by, struct box b, int times) {
  b.low.x -= by * times;
  b.low.y -= by * times;
  b.high = add_points(b.high, make_point(by * times, by * times));
  return area(b);
}

unsigned brightness(int scale, struct rgb c) { return ((int)c.r + c.g + c.b) * scale; }

int is_grey(struct rgb c, struct rgb d) { return c.r == d.g && c.g == d.b && c.b == d.r; }

union word swap_bytes(union word w) {
  unsigned char t;
  t = w.bytes[0];
  w.bytes[0] = w.bytes[1];
  w.bytes[1] = t;
  return w;
}

int r_sum[2]; /* expect 4 6 */
int r_area[2]; /* expect 6 42 */
int r_original[2]; /* expect 1 3 */
unsigned r_brightness; /* expect 1400 */
int r_grey[2]; /* expect 1 0 */
unsigned r_swapped[2]; /* expect 0x3412 0x1234 */
int r_chained; /* expect 19 */

void main(void) {
  struct point p, q;
  struct box b;
  struct rgb c, d;
  union word w, v;
  p = make_point(1, 2);
  q = add_points(p, make_point(3, 4));
  r_sum[0] = q.x;
  r_sum[1] = q.y;
  b.low = p;
  b.high = make_point(3, 5);
  r_area[0] = area(b);
  r_area[1] = grown_area(1, b, 2);
  r_original[0] = b.low.x;
  r_original[1] = b.high.x;
  c.r = 200;
  c.g = 100;
  c.b = 50;
  r_brightness = brightness(4, c);
  d.r = 7;
  d.g = 7;
  d.b = 7;
  r_grey[0] = is_grey(d, d);
  r_grey[1] = is_grey(c, d);
  w.value = 0x1234;
  v = swap_bytes(w);
  r_swapped[0] = v.value;
  r_swapped[1] = swap_bytes(swap_bytes(w)).value;
  q = add_points(add_points(p, p), add_points(q, p));
  r_chained = q.x + q.y;
}
