/* A program of the kind the target library serves: long and float
   arithmetic through its routines, a structure, a loop and a switch. */
struct point { int x; long y; };
struct point p;
float f;
int table[8];

int scale(int a, int b) { return a * b / 3 % 7; }

void main(void) {
  int i;
  long total;
  total = 0;
  for (i = 0; i < 8; i++) {
    table[i] = scale(i, i + 1);
    total += (long)table[i] << 3;
  }
  switch (i & 3) {
  case 0: p.x = 1; break;
  default: p.x = -1;
  }
  p.y = total / 5;
  f = (float)total * 1.5;
}
