/* Every kind of a cofunction's parameters (char, int, long, float,
   pointer, structure) read and written directly and through its address,
   each value read in a later step than the one that wrote it: the frame
   stays where the first round copied the arguments. */
struct pair {
  int a;
  long b;
};

char r_char[3]; /* expect 65 66 67 */
int r_int[3]; /* expect -300 -600 -599 */
long r_long[3]; /* expect 70000 170000 170001 */
float r_float[3]; /* expect 2.5 5.0 6.0 */
int r_pointer[3]; /* expect 11 22 33 */
int r_struct_a[3]; /* expect 7 14 15 */
long r_struct_b[3]; /* expect 100000 100005 -1 */
int r_done; /* expect 1 */
int r_turns; /* expect 3 */

int target1 = 11;
int target2 = 22;
int target3 = 33;
struct pair given;
int done;

cofunc int kinds(char c, int i, long l, float f, int *p, struct pair s) {
  char *cp;
  int *ip;
  long *lp;
  float *fp;
  int **pp;
  struct pair *sp;

  cp = &c;
  ip = &i;
  lp = &l;
  fp = &f;
  pp = &p;
  sp = &s;
  /* as passed, read through the address */
  r_char[0] = *cp;
  r_int[0] = *ip;
  r_long[0] = *lp;
  r_float[0] = *fp;
  r_pointer[0] = **pp;
  r_struct_a[0] = sp->a;
  r_struct_b[0] = sp->b;
  /* written through the address */
  *cp += 1;
  *ip *= 2;
  *lp += 100000L;
  *fp *= 2.0;
  *pp = &target2;
  sp->a = sp->a * 2;
  sp->b += 5;
  yield;
  /* read directly a step later */
  r_char[1] = c;
  r_int[1] = i;
  r_long[1] = l;
  r_float[1] = f;
  r_pointer[1] = *p;
  r_struct_a[1] = s.a;
  r_struct_b[1] = s.b;
  /* written directly */
  c = c + 1;
  i = i + 1;
  l = l + 1;
  f = f + 1.0;
  p = &target3;
  s.a = s.a + 1;
  s.b = -1L;
  yield;
  /* read through the address a step later */
  r_char[2] = *cp;
  r_int[2] = *ip;
  r_long[2] = *lp;
  r_float[2] = *fp;
  r_pointer[2] = **pp;
  r_struct_a[2] = sp->a;
  r_struct_b[2] = sp->b;
  return 1;
}

void main(void) {
  given.a = 7;
  given.b = 100000L;
  for (r_turns = 0; !done && r_turns < 20; r_turns++) {
    costate {
      waitfordone { r_done = kinds('A', -300, 70000L, 2.5, &target1, given); }
      done = 1;
    }
  }
}
