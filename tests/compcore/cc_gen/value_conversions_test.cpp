/*
 * Checks how the code generator converts a value from one type to another on both target
 * processors, whether the value was pushed on the stack, is held in registers or is read from a
 * global. Each case sets the processor, the size attribute and the tcdmtn setting, builds the
 * value and calls ConvertOperandTo. It then compares the decoded instructions, the library
 * routines left as pending labels, the change in stack offset, the reported messages, and the
 * value's new type, level and storage. Two smaller tests check the routine names built from type
 * letters and that structures have no conversion routine.
 */
#include "compcore/codegen_fixture.h"

#include "compcore/cc_gen/codegen_layer.h"
#include "compcore/cc_gen/constant_convert.h"
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/routine_calls.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_gen/value_conversions.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/common/cc_session.h"

namespace tsw::testing {
namespace {

using enum BasicType;

// The address given to each global case's symbol, which is why the global listings load from
// (2000).
constexpr uint16_t kGlobalAt = 0x2000;

class ConversionTest : public CodegenTest {
protected:
  void SetUp() override {
    CodegenTest::SetUp();
    // Upcall state is reset and the upcalls are routed to the code generation layer before each
    // test.
    upcalls.reset();
    SetCodegenUpcalls(&CodegenLayerUpcalls());
  }
};

// Where the value lives before conversion; a global is loaded into registers only when the
// conversion emits code.
enum class Where { kPushed, kInRegisters, kGlobal };

// One conversion and everything it should leave behind; the fields after listing have defaults, so
// most cases give only what differs.
struct ConversionCase {
  const char *what;
  TargetCpu cpu;
  Where where;
  TypeCode from;
  TypeCode to;
  std::vector<std::string> listing;
  // Routines called, by their names in the library.
  std::vector<std::string> routines = {};
  // Expected change to Emission().stackOffset, which starts at 0: widening a pushed word to a long
  // gives -2, narrowing a long to a word gives +2.
  int16_t stackChange = 0;
  std::vector<unsigned> messages = {};
  uint8_t options = kConvertDefaultOptions;
  bool forSize = false;
  // Copied into CompilerConfig().tcdmtn; with 0, long to int reports no message.
  uint16_t tcdmtn = 1;
  uint32_t declarator = kLevelNone;
  // Asks ConvertOperandTo for a pointer result, which is then checked against the value's level.
  bool toPointer = false;
};

TEST_F(ConversionTest, PushedAndHeldValuesConvertByRoutineOrInline) {
  const TargetCpu z = TargetCpu::Z180, c = TargetCpu::Corvid;
  const Where s = Where::kPushed, r = Where::kInRegisters, g = Where::kGlobal;
  const TypeCode ch = kChar, i = kInt, u = kUnsigned, l = kLong, ul = kUnsignedLong,
                f = kFloat;
  const std::vector<ConversionCase> cases = {
      // On the stack: a pushed char is a word, so char to long grows it by 2.
      {"stack char to long", z, s, ch, l, {"call  0000"}, {"C..L"}, -2},
      {"stack char to long, corvid", c, s, ch, l,
       {"exx", "pop   de", "bool  hl", "rr    hl", "push  hl", "push  de", "exx"}, {}, -2},
      {"stack int to long, corvid", c, s, i, l,
       {"exx", "pop   de", "ld    a,d", "rla", "sbc   hl,hl", "push  hl", "push  de", "exx"}, {}, -2},
      // An int widens by its sign to an unsigned long as well (-1 gives
      // 0xFFFFFFFF, as the library's I..G gives it); an unsigned by zeros.
      {"stack int to unsigned long, corvid", c, s, i, ul,
       {"exx", "pop   de", "ld    a,d", "rla", "sbc   hl,hl", "push  hl", "push  de", "exx"}, {}, -2},
      {"stack unsigned to unsigned long, corvid", c, s, u, ul,
       {"exx", "pop   de", "bool  hl", "rr    hl", "push  hl", "push  de", "exx"}, {}, -2},
      {"stack int to long, corvid for size", c, s, i, l, {"call  0000", "nop"}, {"I..L"}, -2, {}, kConvertDefaultOptions,
       true},
      {"stack unsigned to unsigned long", z, s, u, ul, {"call  0000"}, {"U..G"}, -2},
      {"stack long to int", z, s, l, i, {"call  0000"}, {"L..I"}, 2, {807}},
      {"stack long to int, corvid", c, s, l, i, {"exx", "pop   hl", "ld    (sp+0),hl", "exx"}, {}, 2, {807}},
      {"stack long to char", z, s, l, ch, {"call  0000"}, {"L..C"}, 2, {807}},
      {"stack unsigned long to char", z, s, ul, ch, {"call  0000"}, {"G..C"}, 2, {807}},
      {"stack char to float", z, s, ch, f, {"call  0000"}, {"C..F"}, -2},
      {"stack float to char", z, s, f, ch, {"call  0000"}, {"F..C"}, 2, {807}},
      {"stack float to unsigned", c, s, f, u, {"call  0000", "nop"}, {"F..U"}, 2, {807}},
      {"stack int to unsigned", z, s, i, u, {}, {}, 0},
      {"stack char to int", z, s, ch, i, {}, {}, 0},
      {"stack long to unsigned long", z, s, l, ul, {}, {}, 0},
      // A plain value converted to the address code becomes an int.
      {"stack long to code 12", z, s, l, kTypeAddressBase, {"call  0000"}, {"L..I"}, 2, {807}},
      {"stack pointer to long", z, s, ch, l, {"call  0000"}, {"I..L"}, -2, {}, kConvertDefaultOptions, false, 1,
       kLevelPointer},
      {"stack structure", z, s, TypeCode::Structure(0), i, {}, {}, 0, {401}},
      {"stack float to code 12", z, s, f, kTypeAddressBase, {"call  0000"}, {"F..I"}, 2, {807}},
      {"stack float to a pointer", z, s, f, i, {}, {}, 0, {401}, kConvertDefaultOptions, false, 1, kLevelNone, true},
      {"stack long to a pointer", z, s, l, i, {"call  0000"}, {"L..I"}, 2, {}, kConvertDefaultOptions, false, 1,
       kLevelNone, true},
      // In registers: H is HL, B is DE:BC.
      {"int to long", z, r, i, l, {"call  0000"}, {"Hi.Bl"}},
      {"int to long, corvid", c, r, i, l, {"ex    de,hl", "ld    a,d", "rla", "sbc   hl,hl", "ld    b,h", "ld    c,l"}},
      {"int to long, corvid for size", c, r, i, l, {"call  0000", "nop"}, {"Hi.Bl"}, 0, {}, kConvertDefaultOptions, true},
      {"unsigned to unsigned long, corvid", c, r, u, ul, {"ex    de,hl", "ld    bc,0000"}},
      {"int to unsigned long, corvid", c, r, i, ul,
       {"ex    de,hl", "ld    a,d", "rla", "sbc   hl,hl", "ld    b,h", "ld    c,l"}},
      {"unsigned to long, corvid", c, r, u, l, {"ex    de,hl", "ld    bc,0000"}},
      {"char to long, corvid", c, r, ch, l, {"ld    h,00", "ld    b,h", "ld    c,h", "ex    de,hl"}},
      {"global char to long", z, g, ch, l, {"ld    a,(2000)", "ld    l,a", "ld    h,00", "call  0000"}, {"Hc.Bl"}},
      {"global char to int", z, g, ch, i, {"ld    a,(2000)", "ld    l,a", "ld    h,00"}},
      {"long to int", z, r, l, i, {"ex    de,hl"}, {}, 0, {807}},
      {"long to char", c, r, l, ch, {"ex    de,hl", "ld    h,00"}, {}, 0, {807}},
      {"int to char narrows", z, r, i, ch, {"ld    h,00"}},
      {"int to char, not narrowed", z, r, i, ch, {}, {}, 0, {}, kConvertReportDemotion},
      {"float to int", z, r, f, i, {"call  0000"}, {"Bf.Hi"}, 0, {807}},
      {"long to float", c, r, l, f, {"call  0000", "nop"}, {"Bl.Bf"}},
      {"global int to unsigned: nothing loaded", z, g, i, u, {}},
      // The loss of value is reported only when the caller and the setting
      // both ask.
      {"long to int, no report asked", z, r, l, i, {"ex    de,hl"}, {}, 0, {}, kConvertNarrowChar},
      {"long to int, tcdmtn off", z, r, l, i, {"ex    de,hl"}, {}, 0, {}, kConvertDefaultOptions, false, 0},
      {"structure in registers", z, r, TypeCode::Structure(0), l, {}, {}, 0, {401}},
  };
  for (const ConversionCase &k : cases) {
    SCOPED_TRACE(k.what);
    SelectTargetCpu(k.cpu);
    // kAttrSize is set only for forSize cases; on Corvid those call a library routine followed by
    // nop instead of the inline sequence.
    Attributes().current = k.forSize ? uint32_t(kAttrSize) : 0u;
    CompilerConfig().tcdmtn = k.tcdmtn;
    // Fixups, messages and the stack offset are cleared, so the pending labels, reports and stack
    // change seen are this case's alone.
    ResetFixupTables(kResetFinal);
    reported.Clear();
    Emission().stackOffset = 0;
    ValueRecord value;
    switch (k.where) {
    case Where::kPushed:
      value = MakeValue(k.from, k.declarator, ValueStorage::kStackStruct, false);
      break;
    case Where::kInRegisters:
      value = MakeValue(k.from, k.declarator, ValueStorage::kPrimary, false);
      break;
    case Where::kGlobal: {
      // Each global takes a name from its case index (g0, g1 and so on), so no two cases share a
      // symbol.
      SymbolRecord *symbol = AddSymbol(std::string("g") + std::to_string(&k - cases.data()), k.declarator, k.from,
                                       0, kKindGlobal);
      symbol->address = Addr24ToLong(MakeAddr24(0, kGlobalAt));
      value = MakeValueFromSymbol(*symbol);
      break;
    }
    }
    // A global that gets converted ends up in registers, so it is expected as kPrimary; other
    // storages must stay as they were.
    const ValueStorage storage = value.storage == ValueStorage::kGlobal ? ValueStorage::kPrimary : value.storage;
    ConvertOperandTo(value, k.to, k.toPointer, k.options);
    EXPECT_TRUE(DecodesAs(k.cpu, Emitted(), k.listing));
    std::vector<std::string> labels;
    for (const std::string &routine : k.routines) {
      labels.push_back(RoutineLabelName(routine));
      // Each expected routine must have an entry in the contract table, and its label must be what
      // the conversion left pending.
      EXPECT_NE(FindRoutineContract(routine), nullptr) << routine;
    }
    EXPECT_EQ(PendingLabelList(), labels);
    EXPECT_EQ(Emission().stackOffset, k.stackChange);
    EXPECT_EQ(reported.Messages(), k.messages);
    // Cases reporting 401 leave the value's type as it was; the others take the target type, with
    // kTypeAddressBase turning into int.
    if (k.messages != std::vector<unsigned>{401}) {
      EXPECT_EQ(value.type, k.to == kTypeAddressBase ? TypeCode(kInt) : k.to);
      EXPECT_EQ(value.Level() == kLevelPointer, k.toPointer);
      // A global for which nothing was emitted was never loaded, so its storage is not checked.
      if (k.where != Where::kGlobal || !k.listing.empty()) {
        EXPECT_EQ(value.storage, storage);
      }
    } else {
      EXPECT_EQ(value.type, k.from);
    }
  }
}

TEST_F(ConversionTest, RoutineNamesFollowTheTypeLetters) {
  EXPECT_EQ(StackConversionName(kInt, kLong), "I..L");
  EXPECT_EQ(StackConversionName(kUnsignedLong, kChar), "G..C");
  // Register names put the holding register's letter before each lowercase type letter, with a
  // single dot between the two halves.
  EXPECT_EQ(RegisterConversionName(kInt, kLong, kConvertWordToLong), "Hi.Bl");
  EXPECT_EQ(RegisterConversionName(kFloat, kChar, kConvertLongToWord), "Bf.Hc");
  EXPECT_EQ(RegisterConversionName(kLong, kFloat, kConvertLongToLong), "Bl.Bf");
}

TEST_F(ConversionTest, ACodeOfTenOrAboveHasNoConversionRoutine) {
  ValueRecord pushed = MakeValue(kInt, kLevelNone, ValueStorage::kStackStruct, false);
  ConvertStackValue(pushed, TypeCode::Structure(0));
  ValueRecord held = MakeValue(TypeCode::Structure(0), kLevelNone, ValueStorage::kPrimary, false);
  ConvertRegisterValue(held, kLong, kConvertLongToLong);
  // Both directions, a pushed int to a structure and a held structure to long, report 404, emit
  // nothing and leave the stack offset at 0.
  EXPECT_EQ(reported.Messages(), (std::vector<unsigned>{404, 404}));
  EXPECT_TRUE(Emitted().empty());
  EXPECT_EQ(Emission().stackOffset, 0);
}

} // namespace
} // namespace tsw::testing
