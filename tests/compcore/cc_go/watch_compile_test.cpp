#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_rom/brk_table.h"
#include "compcore/cc_rom/shadow_image.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/decode_check.h"
#include "compcore/program_compile_fixture.h"
#include "foundation/msgnumbers.h"
#include "foundation/xerr.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Watch statements compiled after the program compile, in the scope of one
// of its functions, into the board's watch code area.
namespace tsw::testing {
namespace {

constexpr uint16_t kWatchArea = 0xC800;
constexpr uint16_t kWatchRoom = 0x100;
constexpr uint16_t kWatchVariables = 0xCF00;
// The kernel's result variable the statement hands ReturnWatchValue.
constexpr const char *kResultPointer = "(void *)0x0000C000";

// In root code: the fixture library has no bank-switching routine.
constexpr const char *kProgram = "#memmap root\n"
                                 "int g;\n"
                                 "void ReturnWatchValue(void *result, ...) { }\n"
                                 "int twice(int n) {\n"
                                 "  int doubled;\n"
                                 "  doubled = n + n;\n"
                                 "  return doubled;\n"
                                 "}\n"
                                 "int main(void) { g = twice(3); return 0; }\n";

std::string Hex4(uint16_t value) { return fmt::format("{:04X}", value); }

class WatchCompile : public ProgramCompileTest {
protected:
  void SetUp() override {
    ProgramCompileTest::SetUp();
    Compile(Program());
    ASSERT_EQ(Messages(), ProgramWarnings()) << ::testing::PrintToString(Records());
  }
  virtual std::string Program() const { return kProgram; }
  virtual std::vector<unsigned> ProgramWarnings() const { return {}; }
  static uint16_t AddressOf(const char *name) {
    const SymbolRecord *symbol = LookupSymbol(name, false, SymbolTableId::kGlobal);
    return symbol ? Addr24FromLong(symbol->address).logical : 0;
  }
  // The statement of a watch of `expression` compiled in the function
  // `scope`, at `at` in the watch area.
  WatchCompileResult CompileIn(const char *scope, const std::string &expression, uint16_t at = kWatchArea) {
    const CompiledFunctionRecord *function = FunctionAt(MakeAddr24(0, AddressOf(scope)));
    EXPECT_NE(function, nullptr) << scope;
    if (!function)
      return {};
    MarkCompileStopPosition(function->recordedWord, function->recordedByte);
    WatchCompileRequest request;
    request.statement = fmt::format("ReturnWatchValue({}, {});", kResultPointer, expression);
    request.codeAddress = MakeAddr24(0, at);
    request.codeRoom = kWatchRoom;
    request.variableAddress = MakeAddr24(0, kWatchVariables);
    request.staticLocals = function->third;
    request.initializedStatics = function->initializedStatics;
    request.localClass = function->classByte;
    return CompileWatchStatement(request);
  }
  static std::vector<uint8_t> Fragment(uint16_t from, const WatchCompileResult &result) {
    std::vector<uint8_t> bytes(size_t(result.codeEnd.logical - from));
    EXPECT_TRUE(ReadEmittedPhysical(from, uint32_t(bytes.size()), bytes.data()));
    return bytes;
  }
  // The Z180's statement: the value the lines of `load` leave in HL handed
  // to ReturnWatchValue behind the result pointer.
  static std::vector<std::string> HandedOver(std::vector<std::string> load) {
    const std::vector<std::string> call = {
        "push  hl", "ld    hl,C000", "push  hl", "call  " + Hex4(AddressOf("ReturnWatchValue")),
        "pop   af", "pop   af",      "ret"};
    load.insert(load.end(), call.begin(), call.end());
    return load;
  }
  // A watch of a parameter or local of `scope` reads it `offset` bytes
  // above SP, and its count says the value is the function's.
  void ExpectReadOnTheStack(const char *scope, const char *expression, const char *offset) {
    const WatchCompileResult result = CompileIn(scope, expression);
    EXPECT_EQ(result.count, 2) << expression;
    EXPECT_TRUE(DecodesAs(TargetCpu::Z180, Fragment(kWatchArea, result),
                          HandedOver({fmt::format("ld    hl,{}", offset), "add   hl,sp", "ld    a,(hl)", "inc   hl",
                                      "ld    h,(hl)", "ld    l,a"}),
                          {}, kWatchArea))
        << expression;
  }
};

TEST_F(WatchCompile, AGlobalIsHandedToReturnWatchValueWithTheResultPointer) {
  const WatchCompileResult result = CompileIn("main", "g");
  EXPECT_EQ(result.count, 1);
  EXPECT_TRUE(DecodesAs(TargetCpu::Z180, Fragment(kWatchArea, result),
                        HandedOver({"ld    hl,(" + Hex4(AddressOf("g")) + ")"}), {}, kWatchArea));
}

// A literal the statement names lives in the fragment, behind its code:
// the program's string pool is not the watch's.
TEST_F(WatchCompile, ALiteralStandsInTheFragmentBehindItsCode) {
  const WatchCompileResult result = CompileIn("main", "\"ab\"");
  const std::vector<uint8_t> bytes = Fragment(kWatchArea, result);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), (std::vector<uint8_t>{'a', 'b', 0}));
  const uint16_t literal = uint16_t(kWatchArea + bytes.size() - 3);
  EXPECT_TRUE(DecodesAs(TargetCpu::Z180, std::vector<uint8_t>(bytes.begin(), bytes.end() - 3),
                        HandedOver({"ld    hl," + Hex4(literal)}), {}, kWatchArea));
}

// The fragment runs with the kernel's return address above the stopped
// function's frame: its parameter and its local lie two bytes further from
// SP than the function's own code finds them (n at SP+4 above the local and
// the return, doubled at SP+0), and the count says the value is the
// function's.
TEST_F(WatchCompile, ParametersAndLocalsAreReadThroughTheStoppedFunctionsFrame) {
  ExpectReadOnTheStack("twice", "n", "0006");
  ExpectReadOnTheStack("twice", "doubled", "0002");
}

// A diagnostic is thrown with its own text (the test catalogue writes the
// number); a call of a function nobody defined would jump to 0 on the
// board. Neither leaves a symbol behind, and the next watch compiles.
TEST_F(WatchCompile, AStatementThatFailsThrowsItsTextAndEntersNothing) {
  struct Case {
    const char *expression;
    unsigned message;
  };
  const Case cases[] = {{"nosuch + 1", kMsgUndeclaredName}, {"nosuch()", kMsgWatchUnresolved}};
  for (const Case &c : cases) {
    try {
      CompileIn("main", c.expression);
      ADD_FAILURE() << c.expression << ": no exception";
    } catch (const xWatch &failure) {
      EXPECT_NE(failure.FreeText().find(fmt::format("[{}]", c.message)), std::string::npos)
          << c.expression << ": " << failure.FreeText();
    }
    EXPECT_EQ(LookupSymbol("nosuch", false, SymbolTableId::kGlobal), nullptr) << c.expression;
    const WatchCompileResult result = CompileIn("main", "g");
    EXPECT_EQ(result.count, 1) << c.expression;
    EXPECT_GT(result.codeEnd.logical, kWatchArea) << c.expression;
  }
}

TEST_F(WatchCompile, FragmentsFollowEachOtherAndTheProgramStaysAsCompiled) {
  // Where the debugger stops for twice's statements, read again by each
  // watch in its scope.
  const std::string program = dir.path() + "/PROG.C";
  const ADDR24 assigns = FindAddressForSource(program, 6, 3);
  const ADDR24 returns = FindAddressForSource(program, 7, 3);
  ASSERT_NE(assigns.logical, 0);
  const WatchCompileResult first = CompileIn("main", "g");
  const WatchCompileResult second = CompileIn("twice", "n", first.codeEnd.logical);
  EXPECT_EQ(second.count, 2);
  EXPECT_GT(second.codeEnd.logical, first.codeEnd.logical);
  // A watch defines nothing of its function anew.
  const CompiledFunctionRecord *twice = FunctionAt(MakeAddr24(0, AddressOf("twice")));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->start.logical, AddressOf("twice"));
  EXPECT_EQ(CompiledFunctions().size(), 3u);
  EXPECT_EQ(Addr24ToLong(FindAddressForSource(program, 6, 3)), Addr24ToLong(assigns));
  EXPECT_EQ(Addr24ToLong(FindAddressForSource(program, 7, 3)), Addr24ToLong(returns));
}

// The watch reads its function again from the line the function's
// declaration begins on, wherever its header ends: "main()" looks past its
// parentheses into the next line for old-style parameters, and a return
// type may stand on a line of its own.
TEST_F(WatchCompile, AWatchReadsItsFunctionFromTheFirstLineOfItsHeader) {
  const char *const heads[] = {"main()", "int main()", "void main(void)", "void\nmain(void)", "int\nmain()"};
  for (const char *head : heads) {
    SCOPED_TRACE(head);
    ASSERT_EQ(Compile(std::string("#memmap root\nint count;\nvoid ReturnWatchValue(void *result, ...) { }\n") + head +
                      "\n{\n  int i, total;\n  total = 0;\n  for (i = 0; i < 10; i++) {\n    total = total + i;\n"
                      "    count = count + 1;\n  }\n}\n"),
              0)
        << ::testing::PrintToString(Records());
    for (const auto &[expression, count] : {std::pair{"i", 2}, std::pair{"count", 1}, std::pair{"total*2+i", 2}})
      EXPECT_EQ(CompileIn("main", expression).count, count) << expression;
  }
}

// A function with a register variable and a static local that a literal
// initializes: the watch reads them again from its declarations.
class WatchCompileStatics : public WatchCompile {
protected:
  std::string Program() const override {
    return "#memmap root\n"
           "int g;\n"
           "void ReturnWatchValue(void *result, ...) { }\n"
           "int kept_plus(int n) {\n"
           "  register int kept;\n"
           "  int local;\n"
           "  static char *const label = \"a label\";\n"
           "  kept = n;\n"
           "  local = kept + 1;\n"
           "  return local + *label;\n"
           "}\n"
           "int main(void) { g = kept_plus(3); return 0; }\n";
  }
};

// What the declarations read again emit is thrown away: their literal
// takes no room behind the fragment's code.
TEST_F(WatchCompileStatics, TheDeclarationsLiteralsStayOutOfTheFragment) {
  const WatchCompileResult result = CompileIn("kept_plus", "g");
  EXPECT_TRUE(DecodesAs(TargetCpu::Z180, Fragment(kWatchArea, result),
                        HandedOver({"ld    hl,(" + Hex4(AddressOf("g")) + ")"}), {}, kWatchArea));
}

// The register variable is read at its static place, the one the
// function's entry saves; the parameter and the local lie past the saved
// value as well as past the kernel's return.
TEST_F(WatchCompileStatics, ARegisterVariableIsReadWhereTheFunctionKeepsIt) {
  const WatchCompileResult kept = CompileIn("kept_plus", "kept");
  const std::vector<uint8_t> bytes = Fragment(kWatchArea, kept);
  ASSERT_GE(bytes.size(), 3u);
  ASSERT_EQ(bytes[0], 0x2A) << "ld hl,(nn)";
  const uint8_t saved[] = {0xED, 0x5B, bytes[1], bytes[2], 0xD5}; // ld de,(place); push de
  std::vector<uint8_t> function(64);
  ASSERT_TRUE(ReadEmittedPhysical(AddressOf("kept_plus"), uint32_t(function.size()), function.data()));
  EXPECT_NE(std::search(function.begin(), function.end(), std::begin(saved), std::end(saved)), function.end())
      << "the entry saves no register variable at " << Hex4(uint16_t(bytes[1] | bytes[2] << 8));
  ExpectReadOnTheStack("kept_plus", "n", "0008");
  ExpectReadOnTheStack("kept_plus", "local", "0004");
}

// Static locals the function's declarations give a place: one initialized
// (which the program compile warns about, a watch does not), one static by
// the class default in force at the function, which is no longer in force
// at the end of the program.
class WatchCompileStaticPlaces : public WatchCompile {
protected:
  std::string Program() const override {
    return "#memmap root\n"
           "int g;\n"
           "void ReturnWatchValue(void *result, ...) { }\n"
           "int counted(int n) {\n"
           "  static int calls = 5;\n"
           "  calls = calls + n;\n"
           "  return calls;\n"
           "}\n"
           "#class static\n"
           "int kept(int n) {\n"
           "  int v;\n"
           "  v = n;\n"
           "  return v;\n"
           "}\n"
           "#class auto\n"
           "int main(void) { g = counted(kept(3)); return 0; }\n";
  }
  std::vector<unsigned> ProgramWarnings() const override { return {kMsgInitializedNotConst}; }
};

// The watch reads the static where the function's own code stores it, and
// its value is no frame's.
TEST_F(WatchCompileStaticPlaces, AStaticLocalIsReadWhereTheFunctionStoresIt) {
  for (const auto &[scope, name] : {std::pair{"counted", "calls"}, std::pair{"kept", "v"}}) {
    SCOPED_TRACE(name);
    const WatchCompileResult result = CompileIn(scope, name);
    EXPECT_EQ(result.count, 1);
    const std::vector<uint8_t> bytes = Fragment(kWatchArea, result);
    ASSERT_GE(bytes.size(), 3u);
    ASSERT_EQ(bytes[0], 0x2A) << "ld hl,(nn)";
    const uint8_t store[] = {0x22, bytes[1], bytes[2]}; // ld (nn),hl
    std::vector<uint8_t> function(32);
    ASSERT_TRUE(ReadEmittedPhysical(AddressOf(scope), uint32_t(function.size()), function.data()));
    EXPECT_NE(std::search(function.begin(), function.end(), std::begin(store), std::end(store)), function.end())
        << "the function stores nothing at " << Hex4(uint16_t(bytes[1] | bytes[2] << 8)) << HexBytes(function);
  }
}

// The Corvid's program gives the watch code an origin of its own: the
// fragments go there, and the compile tells the IDE where it lies.
class WatchCompileCorvid : public WatchCompile {
protected:
  std::string Program() const override {
    return "#pragma Corvid\n#rcodorg rc 0 0x1000 0x1000 apply\n#rvarorg rv 0 0x3fff 0xf00 apply\n"
           "#wcodorg wc 0 0x3000 0x100 apply\n#memmap root\n" +
           std::string(kProgram);
  }
};

TEST_F(WatchCompileCorvid, TheWatchCodeOriginTakesTheFragments) {
  constexpr uint16_t kOrigin = 0x3000;
  EXPECT_EQ(LastCompileInformation().watchCodeStart, kOrigin);
  const WatchCompileResult result = CompileIn("main", "g", kOrigin);
  EXPECT_EQ(result.count, 1);
  EXPECT_TRUE(DecodesAs(TargetCpu::Corvid, Fragment(kOrigin, result),
                        {"ld    hl,(" + Hex4(AddressOf("g")) + ")", "push  hl", "ld    hl,C000", "push  hl",
                         "call  " + Hex4(AddressOf("ReturnWatchValue")), "add   sp,04", "ret"},
                        {}, kOrigin));
}

} // namespace
} // namespace tsw::testing
