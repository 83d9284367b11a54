// An address taken as a number by * / % << >> & | ^ is computed in the
// larger base type of the two operands, after the serious warning that a
// pointer is in arithmetic: int for an int or char pointer, unsigned for
// an unsigned one, long beside a long. The program runs on both processors
// (the Z180 on the simulator, the Corvid on the concrete machine) with the
// run-time checks on and off, and SDCC, given the same types by casts,
// computes the values stated.
#include <gtest/gtest.h>

#include <string>

#include "corvid_program_run.h"
#include "runner/program_check.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using tsw::testing::TempDir;

// Each result is a difference or a remainder that the arrays' places leave
// alone, so that our layout and SDCC's give the same values.
const char *const kProgram = R"(/* An address taken as a number by * / % << >> & | ^ computes in the larger
   base type of the two operands: int for an int or char pointer, unsigned
   for an unsigned one, long beside a long. SDCC, which takes no pointer
   there, is given the same types by casts. Each result is a difference or
   a remainder that the arrays' places do not change. */
#ifdef __SDCC
#define W(p) ((unsigned)(p))
#define S(p) ((int)(p))
#define U(p) ((unsigned)(p))
#define L(p) ((long)(unsigned)(p))
#else
#define W(p) (p)
#define S(p) (p)
#define U(p) (p)
#define L(p) (p)
#endif

int r_times; /* expect 12 */
int r_times_left; /* expect 18 */
int r_times_one; /* expect 6 */
int r_times_zero; /* expect 0 */
int r_char_times_char; /* expect 9 */
int r_quotient; /* expect 3 */
unsigned r_unsigned_quotient; /* expect 3 */
int r_remainders_equal; /* expect 1 */
unsigned r_unsigned_remainders; /* expect 1 */
int r_shift_left; /* expect 12 */
int r_shift_right; /* expect 3 */
int r_and; /* expect 6 */
int r_or; /* expect 1 */
int r_xor; /* expect 23130 */
long r_long_times; /* expect 24 */
long r_long_or; /* expect 12 */
int r_element; /* expect 12 */
int r_computed; /* expect 4 */
int r_local; /* expect 12 */
int r_compound; /* expect 24 */
int r_function; /* expect 0 */
int r_argument; /* expect 12 */

int a[8];
unsigned ua[8];
char ca[8];
long la[8];
int *pa[2];
int *p;
unsigned *up, *uq;
char *cp;
long *lp;
int (*fp)(int);

int same(int n)
{
  return n;
}

int in_locals(void)
{
  int *q, *base;
  q = a + 3;
  base = a;
  return W(q) * 2 - W(base) * 2;
}

int main(void)
{
  int n;
  char k;
  p = a + 3;
  up = ua + 6;
  uq = (unsigned *)((char *)up + 1);
  cp = ca + 3;
  lp = la + 3;
  pa[0] = a;
  pa[1] = a + 3;
  fp = same;
  k = 3;
  r_times = W(p) * 2 - W(a) * 2;
  r_times_left = 3 * W(p) - 3 * W(a);
  r_times_one = W(p) * 1 - W(a) * 1;
  r_times_zero = W(p) * 0;
  r_char_times_char = W(cp) * k - W(ca) * k;
  r_quotient = S(p) / 2 - S(a) / 2;
  r_unsigned_quotient = U(up) / 4 - U(ua) / 4;
  r_remainders_equal = S(p + 1) % 8 == S(p + 5) % 8;
  r_unsigned_remainders = U(up) % 2 + U(uq) % 2;
  r_shift_left = (W(p) << 1) - (W(a) << 1);
  r_shift_right = (S(p) >> 1) - (S(a) >> 1);
  r_and = (W(p) & -1) - (W(a) & -1);
  r_or = (W(p) | 1) - (W(p) & -2);
  r_xor = (W(p) ^ 0x5A5A) ^ W(p);
  r_long_times = L(lp) * 2L - L(la) * 2L;
  r_long_or = (L(lp) | 0) - (L(la) | 0);
  r_element = W(pa[1]) * 2 - W(pa[0]) * 2;
  r_computed = W(p + 1) * 2 - W(p) * 2;
  r_local = in_locals();
  n = 4;
  n *= W(p);
  n -= 4 * W(a);
  r_compound = n;
  r_function = (W(fp) | 0) - (int)fp;
  r_argument = same(W(p) * 2 - W(a) * 2);
  return 0;
}
)";

TEST(PointerNumberRunTest, SdccGivesTheStatedValuesWithCasts) {
  TempDir dir;
  for (const std::string &problem :
       CheckProgramWithSdcc(dir.Write("prog.c", kProgram), testing::kSdccStartup, dir.path()))
    ADD_FAILURE() << problem;
}

TEST(PointerNumberRunTest, BothProcessorsGiveTheStatedValues) {
  for (const std::string &problem : testing::ProblemsOnBothProcessors(kProgram))
    ADD_FAILURE() << problem;
}

} // namespace
} // namespace tsw::target
