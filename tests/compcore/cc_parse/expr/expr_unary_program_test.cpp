/*
 * Compiles whole programs through the listing fixture and checks what unary and postfix
 * expressions become, both as statements in function bodies and inside array dimensions read as
 * constants. Each test prefixes kPlainCode and its declarations to a program, calls CompileAlone,
 * and then compares the decoded code of one function with FunctionDecodesAs, or compares the
 * messages and symbol records the compile left. In the expected listings, symbols and runtime
 * routines appear with a % prefix instead of fixed addresses.
 */
#include "compcore/compiled_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsw::testing {
namespace {

// Unary and postfix expressions in whole programs compiled through
// CompileFile: function bodies of expression statements, and the constant
// readers of the declarations.
class ExprUnaryProgramTest : public CompiledListingTest {};

TEST_F(ExprUnaryProgramTest, StatementsOfUnaryExpressions) {
  // f2 is declared here, before the body that calls it, and is defined only after f in the program
  // text.
  const std::string declarations = std::string(kPlainCode) + "int g, y;\nint *p;\nint a[4];\nchar c;\nint f2();\n";
  struct Case {
    const char *body;
    std::vector<std::string> listing;
  } cases[] = {
      // The step's value is not needed: no step back, no reload.
      {"g++;", {"ld    hl,(%g)", "inc   hl", "ld    (%g),hl", "ret"}},
      {"--c;", {"ld    a,(%c)", "dec   a", "ld    (%c),a", "ret"}},
      {"y = g++;", {"ld    hl,(%g)", "inc   hl", "ld    (%g),hl", "dec   hl", "ld    (%y),hl", "ret"}},
      {"y = -g;", {"ld    hl,(%g)", "call  %c_neg", "ld    (%y),hl", "ret"}},
      {"p = &g;", {"ld    hl,%g", "ld    (%p),hl", "ret"}},
      {"y = *p;", {"ld    hl,(%p)", "ld    a,(hl)", "inc   hl", "ld    h,(hl)", "ld    l,a", "ld    (%y),hl", "ret"}},
      // The pointer waits on the stack while the value is loaded.
      {"*p = 7;", {"ld    hl,(%p)", "push  hl", "ld    hl,0007", "pop   de", "ex    de,hl", "ld    (hl),e", "inc   hl",
                   "ld    (hl),d", "ex    de,hl", "ret"}},
      {"y = a[2];", {"ld    hl,(%a+4)", "ld    (%y),hl", "ret"}},
      // Index checks are on by default: the index, taken unsigned, below
      // the bound 4, else the bound check.
      {"y = a[g];", {"ld    hl,(%g)", "ex    de,hl", "ld    hl,FFFC", "add   hl,de", "ex    de,hl", "call  c,%abound_e",
                     "add   hl,hl", "ex    de,hl", "ld    hl,%a", "add   hl,de", "ld    a,(hl)", "inc   hl", "ld    h,(hl)",
                     "ld    l,a", "ld    (%y),hl", "ret"}},
      {"y = sizeof(a[g]);", {"ld    hl,0002", "ld    (%y),hl", "ret"}},
      // A void cast keeps what the operand does: g is still read, f2 called.
      {"(void)g;", {"ld    hl,(%g)", "ret"}},
      {"(void)f2();", {"call  %f2", "ret"}},
      // A comparison's 0 or 1 is in HL before the operator works on it.
      {"y = !(g < 3);", {"ld    hl,(%g)", "ld    de,8003", "ld    a,h", "xor   80", "ld    h,a", "sbc   hl,de",
                         "ld    hl,0000", "adc   hl,hl", "call  %c_not", "ld    (%y),hl", "ret"}},
      {"y = -(g == 1);", {"ld    hl,(%g)", "push  hl", "ld    hl,0001", "call  %e_", "call  %c_neg", "ld    (%y),hl", "ret"}},
      {"y = (char)g;", {"ld    a,(%g)", "ld    l,a", "ld    h,00", "ld    (%y),hl", "ret"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    // Each body is wrapped as the whole of void f(). The status must be 0, and on failure the
    // compile's records are printed to show the reason.
    ASSERT_EQ(CompileAlone(declarations + "void f() { " + c.body + " }\nint f2() { 2; }\n"), 0)
        << ::testing::PrintToString(Records());
    // Only f is decoded, so f2's code never affects a case.
    EXPECT_TRUE(FunctionDecodesAs("f", c.listing));
  }
}

TEST_F(ExprUnaryProgramTest, SizeofWithSideEffectsKeepsTheCodeAndListsEachDiagnosticOnce) {
  // g is an int, so the '*' inside sizeof is reported as well as the side effect. The operand's
  // code is taken back and compiled again, yet each message appears only once.
  CompileAlone(std::string(kPlainCode) + "int g, y;\nvoid f() { y = sizeof(*g++); }\n");
  // In the order of their columns: 821 at sizeof, 459 at the '*'.
  EXPECT_EQ(Messages(), (std::vector<unsigned>{kMsgSizeofSideEffects, kMsgNotIndirectable}));
  CompileAlone(std::string(kPlainCode) + "int g, y;\nvoid f() { y = sizeof(g++); }\n");
  EXPECT_EQ(Messages(), std::vector<unsigned>{kMsgSizeofSideEffects});
  // The step's code stays, and its step back is followed by the constant 2, which is sizeof(int),
  // loaded for the store to y.
  EXPECT_TRUE(FunctionDecodesAs(
      "f", {"ld    hl,(%g)", "inc   hl", "ld    (%g),hl", "dec   hl", "ld    hl,0002", "ld    (%y),hl", "ret"}));
}

TEST_F(ExprUnaryProgramTest, AMemberOfAStructureOnTheStackIsReadThenTheStructureReleased) {
  // Without debug code: no statement hook before the calls.
  ASSERT_EQ(CompileAlone(std::string(kPlainCode) +
                         "struct pt { int x; char c; long l; };\nstruct pt f();\nint y;\nlong z;\n"
                         "void g() { y = f().c; z = f().l; }\nstruct pt f() { y; }\n"),
            0)
      << ::testing::PrintToString(Records());
  // FFF9 is -7, which reserves the returned struct pt on the stack: 2 bytes for x, 1 for c and 4
  // for l. The release adds the same 7 back.
  const std::vector<std::string> reserve = {"exx", "ld    hl,FFF9", "add   hl,sp", "ld    sp,hl", "exx", "call  %f"};
  const std::vector<std::string> release = {"exx", "ld    hl,0007", "add   hl,sp", "ld    sp,hl", "exx"};
  std::vector<std::string> listing = reserve;
  // c lies at offset 2, after x. It is read as one byte and widened with H cleared, before the
  // structure is released.
  listing.insert(listing.end(), {"ld    hl,0002", "add   hl,sp", "ld    a,(hl)", "ld    l,a", "ld    h,00"});
  listing.insert(listing.end(), release.begin(), release.end());
  listing.push_back("ld    (%y),hl");
  listing.insert(listing.end(), reserve.begin(), reserve.end());
  // l lies at offset 3, which is 2 + 1, and is read as four bytes into DE (low word) and BC (high
  // word).
  listing.insert(listing.end(), {"ld    hl,0003", "add   hl,sp", "ld    e,(hl)", "inc   hl", "ld    d,(hl)", "inc   hl",
                                 "ld    c,(hl)", "inc   hl", "ld    b,(hl)"});
  listing.insert(listing.end(), release.begin(), release.end());
  // The long goes to z in two words, DE at %z and BC at %z+2.
  listing.insert(listing.end(), {"ld    (%z),de", "ld    (%z+2),bc", "ret"});
  EXPECT_TRUE(FunctionDecodesAs("g", listing));
  EXPECT_EQ(Messages(), std::vector<unsigned>{});
}

TEST_F(ExprUnaryProgramTest, SizeofOfACallKeepsTheCallAndLeavesTheStackAsItWas) {
  CompileAlone(std::string(kPlainCode) + "struct pt { int x; char c; long l; };\nstruct pt f();\nint y;\n"
                                         "void g() { y = sizeof(f()); y = sizeof f().l; }\nstruct pt f() { y; }\n");
  // A call has side effects: kept, once, and its structure released.
  EXPECT_EQ(Messages(), (std::vector<unsigned>{kMsgSizeofSideEffects, kMsgSizeofSideEffects}));
  const std::vector<std::string> reserve = {"exx", "ld    hl,FFF9", "add   hl,sp", "ld    sp,hl", "exx", "call  %f"};
  const std::vector<std::string> release = {"exx", "ld    hl,0007", "add   hl,sp", "ld    sp,hl", "exx"};
  std::vector<std::string> listing = reserve;
  listing.insert(listing.end(), release.begin(), release.end());
  // After the call and the release, sizeof(f()) gives 7, the size of the structure.
  listing.insert(listing.end(), {"ld    hl,0007", "ld    (%y),hl"});
  listing.insert(listing.end(), reserve.begin(), reserve.end());
  listing.insert(listing.end(), {"ld    hl,0003", "add   hl,sp", "ld    e,(hl)", "inc   hl", "ld    d,(hl)", "inc   hl",
                                 "ld    c,(hl)", "inc   hl", "ld    b,(hl)"});
  listing.insert(listing.end(), release.begin(), release.end());
  // sizeof f().l gives 4, the size of the long member, once its read and release have been
  // emitted.
  listing.insert(listing.end(), {"ld    hl,0004", "ld    (%y),hl", "ret"});
  EXPECT_TRUE(FunctionDecodesAs("g", listing));
}

// Assigning the bare name and assigning its address must both compile with no messages.
TEST_F(ExprUnaryProgramTest, AFunctionDesignatorIsAPointerToItsFunction) {
  ASSERT_EQ(
      CompileAlone(std::string(kPlainCode) +
                   "long twice();\nlong (*lfn)();\nvoid g() { lfn = twice; lfn = &twice; }\nlong twice() { 2; }\n"),
      0)
      << ::testing::PrintToString(Records());
  EXPECT_EQ(Messages(), std::vector<unsigned>{});
}

TEST_F(ExprUnaryProgramTest, ConstantReadersRefuseRunTimeOperandsAndEmitNothing) {
  // sp is a pointer to the structure, so sp->x and sizeof sp->x are valid operands.
  const char *declarations = "int g;\nint *p;\nint a[4];\nstruct pt { int x; } s, *sp;\n";
  struct Case {
    const char *dimension;
    uint16_t size;
    std::vector<unsigned> messages;
  } cases[] = {
      // After 427 the dimension is 1, so that nothing more is said of it.
      {"-g", 1, {427}},
      {"*p", 1, {427}},
      {"g++", 1, {427}},
      {"a[g]", 1, {427}},
      {"sp->x", 1, {427}},
      {"(char)g", 1, {427}},
      {"sizeof(*p)", 2, {}},
      {"sizeof(a[g])", 2, {}},
      {"sizeof(g++)", 2, {}},
      {"sizeof sp->x", 2, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dimension);
    // The compile status is not checked, because the refused cases are expected to report.
    CompileAlone(std::string(declarations) + "char d[" + c.dimension + "];\n");
    EXPECT_EQ(Messages(), c.messages);
    // d's dimension list is read back; its first entry holds the dimension that was read.
    const SymbolRecord *d = LookupSymbol("d", false, SymbolTableId::kGlobal);
    ASSERT_TRUE(d);
    // A size of 0 would skip the check, but every case listed gives 1 or 2.
    if (c.size) {
      ASSERT_FALSE(d->list.empty());
      EXPECT_EQ(d->list[0], c.size);
    }
  }
}

} // namespace
} // namespace tsw::testing
