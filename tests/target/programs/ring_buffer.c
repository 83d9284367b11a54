/* A serial receive ring buffer as board programs keep one: head and tail
   indexes wrapped by a mask from a macro, put and get through a pointer to
   the buffer's structure, lines taken out up to a new line, a do-while
   and a break, and a checksum of what passed through. */
#define RING_SIZE 16
#define RING_MASK (RING_SIZE - 1)
#define NEXT(i) (((i) + 1) & RING_MASK)

struct ring {
  char data[RING_SIZE];
  unsigned char head, tail;
  int dropped;
};

struct ring rx;

int put(struct ring *r, char c) {
  if (NEXT(r->head) == r->tail) {
    r->dropped++;
    return 0;
  }
  r->data[r->head] = c;
  r->head = NEXT(r->head);
  return 1;
}

int get(struct ring *r) {
  char c;
  if (r->head == r->tail)
    return -1;
  c = r->data[r->tail];
  r->tail = NEXT(r->tail);
  return c;
}

/* Copies one line, without its new line, into `line`; its length, or -1
   when no whole line is waiting (what was taken stays taken). */
int get_line(struct ring *r, char *line, int room) {
  int c, n;
  n = 0;
  do {
    c = get(r);
    if (c < 0)
      return -1;
    if (c == '\n')
      break;
    if (n < room - 1)
      line[n++] = c;
  } while (1);
  line[n] = 0;
  return n;
}

void feed(char *s) {
  while (*s)
    put(&rx, *s++);
}

char line[8];
int r_lengths[3]; /* expect 5 7 -1 */
char r_second[7]; /* expect 108 111 110 103 101 114 32 */
int r_dropped; /* expect 5 */
unsigned r_sum; /* expect 205 */
char r_indexes[2]; /* expect 11 11 */

void main(void) {
  int c;
  feed("hello\n");
  r_lengths[0] = get_line(&rx, line, sizeof line);
  feed("longer line\nand more");
  r_dropped = rx.dropped;
  r_lengths[1] = get_line(&rx, line, sizeof line);
  for (c = 0; c < 7; c++)
    r_second[c] = line[c];
  feed("xyz");
  r_lengths[2] = get_line(&rx, line, sizeof line);
  feed("ab\n");
  r_sum = 0;
  while ((c = get(&rx)) >= 0)
    r_sum += c;
  r_indexes[0] = rx.head;
  r_indexes[1] = rx.tail;
}
