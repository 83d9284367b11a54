/*
 * Tests how the unary-expression compiler turns a name read at the cursor into a value record.
 * Each test first compiles declarations through the fixture's Compile and adds frame locals
 * straight into the symbol table. It then installs one expression as a single logical line and
 * checks the resulting record, the reported messages and the unary-level switches. Tests set the
 * switches as shared state, and TearDown resets them so a case's settings do not reach the next
 * test.
 */
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_parse/expr/expr_unary.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_storage.h"
#include "compcore/program_compile_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsw::testing {
namespace {

using enum BasicType;

// The unary and postfix levels of the compiler the product assembles: a
// program's declarations compiled through CompileFile, then one expression
// read at the cursor as the statement compiler will hand it over.
class ExprUnaryTest : public ProgramCompileTest {
protected:
  void SetUp() override {
    ProgramCompileTest::SetUp();
    // Single-line mode is set for every test and undone in TearDown, so fixtures that run
    // afterwards start from the default.
    Cursor().SetSingleLine(true);
  }
  void TearDown() override {
    Cursor().SetSingleLine(false);
    // Clears switches a case may have set, such as the one forbidding automatic variables, before
    // the base teardown runs.
    UnarySwitches() = {};
    ProgramCompileTest::TearDown();
  }
  void Declare(const std::string &program) {
    // ASSERT in a void helper ends only this helper, not the test; the program text is printed
    // when Compile returns nonzero.
    ASSERT_EQ(Compile(program), 0) << program;
  }
  // An automatic variable of the function being compiled, at `offset` in
  // its frame.
  static SymbolRecord *Local(const char *name, int16_t offset, uint32_t declarator = 0, TypeCode type = kInt) {
    // Offsets are given as negative frame positions (e.g. -4) and stored as uint16_t; the value
    // record later carries them as uint32_t(-4).
    return AddSymbol(name, declarator, type, uint16_t(offset), kClassAutoLocal);
  }
  // The unary expression `text` as one logical line (only its primary
  // expression with `primaryOnly`); the text left over.
  std::string Expression(const std::string &text, ValueRecord &value, bool primaryOnly = false) {
    ClearErrorList();
    LogicalLineBuffer line;
    line.text = text;
    for (size_t i = 0; i < text.size(); ++i) {
      line.lines.push_back(1);
      line.columns.push_back(uint16_t(i + 1));
    }
    InstallLogicalLine(std::move(line), 0);
    // Cleared so that fields left by the previous case cannot pass for this case's result.
    value = {};
    if (primaryOnly)
      CompilePrimaryExpression(value, false);
    else
      GenerateUnaryExpression(value);
    // The unread rest shows where parsing stopped, e.g. "(" after "later(" when only the primary
    // expression is read.
    return Cursor().Rest();
  }
};

// Each declared storage class maps to its ValueStorage, an array name is not an lvalue, and a
// local carries its frame offset in value.
TEST_F(ExprUnaryTest, NamesBecomeRecordsOfTheirStorage) {
  Declare("int g;\nstatic long s;\nextern char e;\nchar a[4];\nint *p;\n");
  Local("i", -4);
  Local("q", -6, kLevelPointer, kChar);
  struct Case {
    const char *text;
    ValueStorage storage;
    TypeCode type;
    uint32_t declarator;
    uint32_t value;
    bool lvalue;
  } cases[] = {
      {"g", ValueStorage::kGlobal, kInt, 0, 0, true},
      {"s", ValueStorage::kStatic, kLong, 0, 0, true},
      {"e", ValueStorage::kExtern, kChar, 0, 0, true},
      {"a", ValueStorage::kGlobal, kChar, kLevelArray, 0, false},
      {"p", ValueStorage::kGlobal, kInt, kLevelPointer, 0, true},
      {"i", ValueStorage::kAuto, kInt, 0, uint32_t(-4), true},
      {"q", ValueStorage::kAuto, kChar, kLevelPointer, uint32_t(-6), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ValueRecord v;
    Expression(c.text, v);
    EXPECT_EQ(v.storage, c.storage);
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.declarator, c.declarator);
    EXPECT_EQ(v.value, c.value);
    EXPECT_EQ(v.IsLvalue(), c.lvalue);
    EXPECT_TRUE(v.IsModifiable());
    ASSERT_NE(v.symbol, nullptr);
    EXPECT_STREQ(v.symbol->name, c.text);
    EXPECT_EQ(Messages(), std::vector<unsigned>{});
  }
  // Set because i and q, both automatic, were read.
  EXPECT_TRUE(UnarySwitches().autoReferenced);
}

TEST_F(ExprUnaryTest, AutomaticVariablesWhereTheFunctionHasNone) {
  Declare("int g;\n");
  Local("i", -2);
  struct Case {
    const char *what;
    UnaryLevelSwitches switches;
    ValueStorage storage;
    std::vector<unsigned> messages;
  } cases[] = {
      {"no automatic variables", {true, false, false, false}, ValueStorage::kConstant, {kMsgAutoNotAllowed}},
      {"inside a costate", {false, true, false, false}, ValueStorage::kAuto, {kMsgAutoInCostate}},
  };
  // Switches change per case: with automatic variables forbidden the name becomes a constant plus
  // kMsgAutoNotAllowed, while inside a costate it stays automatic but kMsgAutoInCostate is
  // reported.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    UnarySwitches() = c.switches;
    ValueRecord v;
    Expression("i", v);
    EXPECT_EQ(v.storage, c.storage);
    EXPECT_EQ(Messages(), c.messages);
  }
}

TEST_F(ExprUnaryTest, UndeclaredNames) {
  Declare("typedef int word;\n");
  ValueRecord v;
  // Called before any declaration: a global function returning int.
  EXPECT_EQ(Expression("later(", v, true), "(");
  EXPECT_EQ(v.storage, ValueStorage::kGlobal);
  EXPECT_EQ(v.declarator, kLevelFunction);
  EXPECT_EQ(v.type, kInt);
  // The implicitly declared function is entered in the global table, so later lookups find it.
  const SymbolRecord *later = LookupSymbol("later", false, SymbolTableId::kGlobal);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->kind, kClassGlobal);

  // Without a following "(" an unknown name is an error, and the value falls back to constant
  // storage.
  Expression("nowhere", v);
  EXPECT_EQ(Messages(), std::vector<unsigned>{kMsgUndeclaredName});
  EXPECT_EQ(v.storage, ValueStorage::kConstant);

  // A type name is no value.
  Expression("word", v);
  EXPECT_EQ(Messages(), std::vector<unsigned>{kMsgUnusableName});
  EXPECT_EQ(v.storage, ValueStorage::kConstant);
}

} // namespace
} // namespace tsw::testing
