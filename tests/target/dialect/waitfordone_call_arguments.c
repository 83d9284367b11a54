/* The items of a waitfordone and a waitforfirstdone take arguments of
   every form, as any call does: calls of ordinary functions (nested, in
   arithmetic, through a pointer), conditionals, assignments, casts and
   elements; an indexed cofunction's index may be a call too. Each
   cofunction takes its argument in its first step and returns it a step
   or more later. */
struct pair {
  int a;
  long b;
};

long r_long_calls[4]; /* expect 7 70007 8 2 */
int r_int_forms[4]; /* expect 12 5 9 30 */
int r_single; /* expect 42 */
int r_indexed[2]; /* expect 11 22 */
int r_first_done; /* expect 2 */
int r_first_value; /* expect 6 */
int r_struct; /* expect 18 */
int r_done; /* expect 1 */

int table[4] = {3, 6, 9, 12};
long lv;
int t;
int done;
int (*twice_through)(int);

int plain(int n) {
  return n;
}

int twice(int n) {
  return n * 2;
}

struct pair make(int a) {
  struct pair p;
  p.a = a;
  p.b = 0L;
  return p;
}

cofunc long echo_long(long l) {
  yield;
  return l;
}

cofunc int echo(int n) {
  yield;
  return n;
}

cofunc int slow(int n) {
  yield;
  yield;
  yield;
  return n;
}

scofunc int single(int n) {
  yield;
  return n;
}

cofunc int counted[2](int n) {
  yield;
  return n;
}

cofunc int members(struct pair p) {
  yield;
  return p.a + (int)p.b;
}

void main(void) {
  lv = 70000L;
  twice_through = twice;
  for (r_done = 0; !done && r_done < 20; r_done++) {
    costate {
      waitfordone { r_long_calls[0] = echo_long(plain(7)); }
      waitfordone { r_long_calls[1] = echo_long(lv + plain(7)); }
      waitfordone { r_long_calls[2] = echo_long(plain(plain(4)) * 2); }
      /* one instance serves one item at a time: a block of items calls
         as many cofunctions */
      waitfordone {
        r_int_forms[0] = echo(table[plain(3)]);
        r_long_calls[3] = echo_long(t ? 1 : twice(1));
      }
      waitfordone { r_int_forms[1] = echo(t = 5); }
      waitfordone { r_int_forms[2] = echo((int)(lv / 10000L) + plain(2)); }
      waitfordone { r_int_forms[3] = echo((*twice_through)(15)); }
      waitfordone { r_single = single(twice(plain(21))); }
      waitfordone {
        r_indexed[0] = counted[plain(0)](plain(11));
        r_indexed[1] = counted[plain(1)](twice(11));
      }
      r_first_done = waitforfirstdone {
        slow(plain(1));
        r_first_value = echo(twice(plain(3)));
      };
      waitfordone { r_struct = members(make(plain(18))); }
      done = 1;
    }
  }
  r_done = done;
}
