/* Every kind of a cofunction's locals (char, int, long, float, pointer,
   structure, arrays of int, long and char) written directly and through
   its address, each value read in a later step than the one that wrote
   it, and a structure local given a call's structure result and passed on
   by value. Two instances of an indexed cofunction, and a single-user one,
   keep each their own frame, and so does one in extended memory. */
struct pair {
  int a;
  long b;
};

char r_char[2]; /* expect 10 12 */
int r_int[2]; /* expect 1000 -1000 */
long r_long[2]; /* expect 123456 -123456 */
float r_float[2]; /* expect 0.5 1.5 */
int r_pointer[2]; /* expect 11 22 */
int r_struct_a[2]; /* expect 3 4 */
long r_struct_b[2]; /* expect 300000 -300000 */
int r_int_array[6]; /* expect 1 2 3 6 12 18 */
long r_long_array[4]; /* expect 70000 -70000 140000 -140000 */
char r_char_array[4]; /* expect 97 98 99 0 */
int r_made; /* expect 9 */
long r_passed; /* expect 90009 */
int r_instances[4]; /* expect 5 105 7 107 */
int r_single[2]; /* expect 8 108 */
long r_far; /* expect -70000 */
int r_turns; /* expect 8 */

int target1 = 11;
int target2 = 22;
int done;

struct pair make(int a) {
  struct pair p;
  p.a = a;
  p.b = 90000L;
  return p;
}

long sum(struct pair p) {
  return p.a + p.b;
}

cofunc int kinds(void) {
  char c;
  int i;
  long l;
  float f;
  int *p;
  struct pair s;
  int ia[3];
  long la[2];
  char ca[4];
  char *cp;
  int *ip;
  long *lp;
  float *fp;
  int **pp;
  struct pair *sp;
  int k;

  /* written directly */
  c = 10;
  i = 1000;
  l = 123456L;
  f = 0.5;
  p = &target1;
  s.a = 3;
  s.b = 300000L;
  for (k = 0; k < 3; k++)
    ia[k] = k + 1;
  la[0] = 70000L;
  la[1] = -70000L;
  ca[0] = 'a';
  ca[1] = 'b';
  ca[2] = 'c';
  ca[3] = 0;
  yield;
  /* read through the address a step later */
  cp = &c;
  ip = &i;
  lp = &l;
  fp = &f;
  pp = &p;
  sp = &s;
  r_char[0] = *cp;
  r_int[0] = *ip;
  r_long[0] = *lp;
  r_float[0] = *fp;
  r_pointer[0] = **pp;
  r_struct_a[0] = sp->a;
  r_struct_b[0] = sp->b;
  ip = ia;
  for (k = 0; k < 3; k++)
    r_int_array[k] = ip[k];
  lp = &la[0];
  r_long_array[0] = *lp;
  r_long_array[1] = lp[1];
  cp = ca;
  for (k = 0; k < 4; k++)
    r_char_array[k] = *cp++;
  /* written through the address */
  cp = &c;
  ip = &i;
  lp = &l;
  *cp += 2;
  *ip = -*ip;
  *lp = -*lp;
  *fp += 1.0;
  *pp = &target2;
  sp->a++;
  sp->b = -sp->b;
  ip = &ia[0];
  for (k = 0; k < 3; k++)
    ip[k] *= 6;
  lp = la;
  *lp *= 2;
  lp[1] *= 2;
  yield;
  /* read directly a step later */
  r_char[1] = c;
  r_int[1] = i;
  r_long[1] = l;
  r_float[1] = f;
  r_pointer[1] = *p;
  r_struct_a[1] = s.a;
  r_struct_b[1] = s.b;
  for (k = 0; k < 3; k++)
    r_int_array[3 + k] = ia[k];
  r_long_array[2] = la[0];
  r_long_array[3] = la[1];
  /* a structure result into a local, and the local passed by value */
  s = make(9);
  yield;
  r_made = s.a;
  r_passed = sum(s);
  return 1;
}

cofunc int counted[2](int from, int at) {
  int v;
  int *vp;
  vp = &v;
  *vp = from;
  yield;
  r_instances[at] = v;
  *vp += 100;
  return v;
}

scofunc int single(int from) {
  long v;
  long *vp;
  int *fp;
  vp = &v;
  fp = &from;
  *vp = from;
  yield;
  r_single[0] = (int)v;
  *fp += 100;
  yield;
  return from;
}

/* In extended memory the frame is the same. */
xmem cofunc long far_param(long l) {
  long *lp;
  lp = &l;
  yield;
  *lp += 1;
  return l;
}

void main(void) {
  for (r_turns = 0; !done && r_turns < 20; r_turns++) {
    costate {
      waitfordone { kinds(); }
      waitfordone {
        r_instances[1] = counted[0](5, 0);
        r_instances[3] = counted[1](7, 2);
      }
      waitfordone { r_single[1] = single(8); }
      waitfordone { r_far = far_param(-70001L); }
      done = 1;
    }
  }
}
