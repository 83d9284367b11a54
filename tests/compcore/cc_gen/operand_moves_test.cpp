/*
 * Tests the operand moves that carry values between memory, constants, registers and the stack. An
 * int goes to HL, a char to A when allowed, and a long or float to DE:BC with the low word in DE.
 * The fixture replaces its upcalls with the product's codegen layer, so flushes requested by the
 * moves reach the real primary-register cache. Most tests loop over a table: each case selects a
 * processor, clears the reported messages and often the tracked stack offset, runs one move, then
 * compares the decoded bytes via DecodesAs. Further tests cover the cached operand being pushed
 * only when its registers are overwritten, save points restoring the layer's state, stack/register
 * swaps, and leaving out a reload of HL.
 */
#include "compcore/codegen_fixture.h"

#include "compcore/cc_gen/codegen_layer.h"
#include "compcore/cc_gen/code_output.h"
#include "compcore/cc_gen/code_state.h"
#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/function_tail.h"
#include "compcore/cc_gen/operand_moves.h"
#include "compcore/cc_gen/register_cache.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/decode_check.h"

#include <functional>

namespace tsw::testing {
namespace {

using enum BasicType;

// Every global made by Global lives here, so each listing shows (2000), and the high word of a
// long shows (2002).
constexpr uint16_t kGlobalAt = 0x2000;

// The moves run on the product's own layer above instruction emission, so
// a flush the instructions ask for reaches the real register cache.
class OperandMoveTest : public CodegenTest {
protected:
  // The layer's upcalls are installed after the base setup and after the fixture's own upcalls are
  // released, so they are the ones in force for the test.
  void SetUp() override {
    CodegenTest::SetUp();
    upcalls.reset();
    SetCodegenUpcalls(&CodegenLayerUpcalls());
  }

public:
  // Adds a global symbol at kGlobalAt and returns its value with storage forced to kGlobal;
  // declarator can make it a pointer or an array.
  ValueRecord Global(const char *name, TypeCode type, uint32_t declarator = kLevelNone) {
    SymbolRecord *symbol = AddSymbol(name, declarator, type, 0, kKindGlobal);
    symbol->address = Addr24ToLong(MakeAddr24(0, kGlobalAt));
    ValueRecord value = MakeValueFromSymbol(*symbol);
    value.storage = ValueStorage::kGlobal;
    return value;
  }
  // offset is stored as its 16-bit two's-complement form, so -128 becomes 0xFF80 and still reads
  // back as the signed displacement -128 in the listing.
  static ValueRecord Auto(TypeCode type, int16_t offset) {
    ValueRecord value = MakeValue(type, kLevelNone, ValueStorage::kAuto, true);
    value.value = uint16_t(offset);
    return value;
  }
  // InRegisters is a non-lvalue already in the value registers; Pushed is a non-lvalue sitting on
  // top of the stack as kStackStruct.
  static ValueRecord InRegisters(TypeCode type) { return MakeValue(type, kLevelNone, ValueStorage::kPrimary, false); }
  static ValueRecord Pushed(TypeCode type) { return MakeValue(type, kLevelNone, ValueStorage::kStackStruct, false); }
};

// One row of the move table. make builds the operand from the fixture, since Global needs a
// fixture instance, and move performs the operation under test. stackChange is the tracked stack
// offset afterwards, counted from zero. storageAfter and messages are the expected storage and
// reported message numbers.
struct MoveCase {
  const char *what;
  TargetCpu cpu;
  std::function<ValueRecord(OperandMoveTest &)> make;
  std::function<void(ValueRecord &)> move;
  std::vector<std::string> listing;
  int16_t stackChange = 0;
  ValueStorage storageAfter = ValueStorage::kPrimary;
  std::vector<unsigned> messages = {};
};

// The long constant 0x12345678 splits into DE=5678 and BC=1234. A char widened into HL goes
// through A, then ld l,a and ld h,00. A Z180 auto without IX computes SP+4 into HL and reads both
// bytes through A, while the Corvid has a direct SP-relative load. A long pushes BC before DE (-4)
// and pops DE before BC (+4), so the low word is on top.
TEST_F(OperandMoveTest, ValuesReachTheirRegistersAndTheStack) {
  const auto load = [](ValueRecord &v) { LoadOperandToValueRegister(v); };
  const auto loadA = [](ValueRecord &v) { LoadOperandAllowingA(v); };
  const auto address = [](ValueRecord &v) { LoadOperandAddressIntoHL(v); };
  const auto push = [](ValueRecord &v) { PushOperand(v); };
  const auto pop = [](ValueRecord &v) { PopOperandToValueRegister(v); };
  const auto global = [](const char *name, TypeCode type) {
    return [=](OperandMoveTest &t) { return t.Global(name, type); };
  };
  const auto constant = [](ValueRecord value) { return [=](OperandMoveTest &) { return value; }; };
  const auto autoAt = [](TypeCode type, int16_t offset) { return [=](OperandMoveTest &) { return Auto(type, offset); }; };
  const auto inRegisters = [](TypeCode type) { return [=](OperandMoveTest &) { return InRegisters(type); }; };
  const auto pushed = [](TypeCode type) { return [=](OperandMoveTest &) { return Pushed(type); }; };
  const TargetCpu z = TargetCpu::Z180, c = TargetCpu::Corvid;
  const std::vector<MoveCase> cases = {
      {"int constant", z, constant(MakeIntConstantValue(0x1234)), load, {"ld    hl,1234"}},
      {"char constant in A", z, constant(MakeCharConstantValue(7)), loadA, {"ld    a,07"}},
      {"char constant widened", z, constant(MakeCharConstantValue(7)), load, {"ld    hl,0007"}},
      {"long constant, low word in DE", z, constant(MakeLongConstantValue(0x12345678)), load,
       {"ld    de,5678", "ld    bc,1234"}},
      {"global int", z, global("gi", kInt), load, {"ld    hl,(2000)"}},
      {"global long", z, global("gl", kLong), load, {"ld    de,(2000)", "ld    bc,(2002)"}},
      {"global char in A", z, global("gc", kChar), loadA, {"ld    a,(2000)"}},
      {"global char widened", z, global("gw", kChar), load,
       {"ld    a,(2000)", "ld    l,a", "ld    h,00"}},
      {"auto int through HL", z, autoAt(kInt, 4), load,
       {"ld    hl,0004", "add   hl,sp", "ld    a,(hl)", "inc   hl", "ld    h,(hl)", "ld    l,a"}},
      {"corvid auto int at SP+255", c, autoAt(kInt, 255), load, {"ld    hl,(sp+255)"}},
      {"address of a global", z, global("ga", kInt), address, {"ld    hl,2000"}, 0, ValueStorage::kPrimary},
      {"push long: high word first", z, inRegisters(kLong), push, {"push  bc", "push  de"}, -4,
       ValueStorage::kStackStruct},
      {"push char in A widens it", z,
       [](OperandMoveTest &) {
         // The byte-result mark says the char is held in A, which is why the push first widens it
         // into HL.
         ValueRecord v = InRegisters(kChar);
         v.SetByteResult(true);
         return v;
       },
       push, {"ld    l,a", "ld    h,00", "push  hl"}, -2, ValueStorage::kStackStruct},
      {"pop long: low word first", z, pushed(kLong), pop, {"pop   de", "pop   bc"}, 4},
      {"char held in A to the value register", z,
       [](OperandMoveTest &) {
         ValueRecord v = InRegisters(kChar);
         v.SetByteResult(true);
         return v;
       },
       load, {"ld    l,a", "ld    h,00"}},
      {"char held in A stays for a load allowing A", z,
       [](OperandMoveTest &) {
         // A char already in A needs nothing for a load that allows A, so the listing is empty.
         ValueRecord v = InRegisters(kChar);
         v.SetByteResult(true);
         return v;
       },
       loadA, {}},
      {"pop int", c, pushed(kInt), pop, {"pop   hl"}, 2},
      {"a pushed value loaded comes off the stack", z, pushed(kLong), load, {"pop   de", "pop   bc"}, 4},
      {"address of a constant", z, constant(MakeIntConstantValue(3)),
       [](ValueRecord &v) {
         // An address load on a constant reports an error and leaves the storage as kConstant.
         OperandMove move(v);
         LoadAddressToRegister(move, Reg::HL);
       },
       {}, 0, ValueStorage::kConstant, {628}},
      {"pop of a value in registers", z, inRegisters(kInt), pop, {}, 0, ValueStorage::kPrimary, {602}},
      {"push of a constant", z, constant(MakeIntConstantValue(3)), push, {}, 0, ValueStorage::kConstant, {603}},
      {"structure as a value", z,
       [](OperandMoveTest &t) {
         // The type is changed to a structure after the global is made, so the load reports and
         // the value stays kGlobal.
         ValueRecord v = t.Global("gs", kInt);
         v.type = TypeCode::Structure(0);
         return v;
       },
       load, {}, 0, ValueStorage::kGlobal, {402}},
      {"address of an array value", z,
       [](OperandMoveTest &t) {
         // Taking the address of an array global this way is reported with two messages and emits
         // nothing.
         ValueRecord v = t.Global("gr", kInt, kLevelArray);
         return v;
       },
       address, {}, 0, ValueStorage::kGlobal, {403, 619}},
  };
  // Selecting the processor, clearing the messages and zeroing the stack offset per case makes
  // stackChange an absolute figure for that case alone.
  for (const MoveCase &m : cases) {
    SCOPED_TRACE(m.what);
    SelectTargetCpu(m.cpu);
    reported.Clear();
    Emission().stackOffset = 0;
    ValueRecord value = m.make(*this);
    m.move(value);
    EXPECT_TRUE(DecodesAs(m.cpu, Emitted(), m.listing));
    EXPECT_EQ(Emission().stackOffset, m.stackChange);
    EXPECT_EQ(value.storage, m.storageAfter);
    EXPECT_EQ(reported.Messages(), m.messages);
  }
}

// A frame displacement is one signed byte and an SP offset one unsigned
// byte at the edges of their ranges too.
TEST_F(OperandMoveTest, DisplacementsAreAlwaysOneByte) {
  // At IX+125, the high byte sits at IX+126, still within the signed byte's top of 127; an offset
  // of 127 would need +128 for its high byte. On the Corvid, an SP offset runs up to 255 unsigned.
  struct Case {
    const char *what;
    TargetCpu cpu;
    bool useIx;
    int16_t offset;
    std::vector<std::string> listing;
  } cases[] = {
      {"IX-128", TargetCpu::Z180, true, -128, {"ld    a,(ix-128)", "ld    h,(ix-127)", "ld    l,a"}},
      {"IX+125", TargetCpu::Z180, true, 125, {"ld    a,(ix+125)", "ld    h,(ix+126)", "ld    l,a"}},
      {"corvid IX-128", TargetCpu::Corvid, true, -128, {"ld    hl,(ix-128)"}},
      {"SP+129", TargetCpu::Corvid, false, 129, {"ld    hl,(sp+129)"}},
      {"SP+255", TargetCpu::Corvid, false, 255, {"ld    hl,(sp+255)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SelectTargetCpu(c.cpu);
    // kAttrUseIx makes frame values IX-relative; zero leaves them SP-relative, as the SP cases
    // show.
    Attributes().current = c.useIx ? uint16_t(kAttrUseIx) : uint16_t(0);
    ValueRecord value = Auto(kInt, c.offset);
    LoadOperandToValueRegister(value);
    EXPECT_TRUE(DecodesAs(c.cpu, Emitted(), c.listing));
    EXPECT_TRUE(reported.Empty());
  }
}

// With clearHl set, zero is loaded on the Corvid by bool hl followed by ld l,h instead of the
// three-byte immediate. The Z180 keeps ld hl,0000 either way.
TEST_F(OperandMoveTest, ClearingHlUsesTheShortFormOnlyOnTheCorvid) {
  const std::pair<TargetCpu, std::vector<std::string>> cases[] = {
      {TargetCpu::Z180, {"ld    hl,0000"}},
      {TargetCpu::Corvid, {"bool  hl", "ld    l,h"}},
  };
  for (const auto &[cpu, listing] : cases) {
    SelectTargetCpu(cpu);
    // The flag is consumed by the next load, as the check after it shows, so it must be set
    // immediately before.
    ExpressionFlags().clearHl = true;
    ValueRecord zero = MakeIntConstantValue(0);
    LoadOperandToValueRegister(zero);
    EXPECT_TRUE(DecodesAs(cpu, Emitted(), listing));
    EXPECT_FALSE(ExpressionFlags().clearHl);
    // Only the first load after the flag is set takes the short form.
    ValueRecord again = MakeIntConstantValue(0);
    LoadOperandToValueRegister(again);
    EXPECT_TRUE(DecodesAs(cpu, Emitted(), {"ld    hl,0000"}));
  }
}

// A cached operand is pushed just before a load would overwrite its
// registers, and not at all when the load goes elsewhere.
TEST_F(OperandMoveTest, ACachedOperandIsPushedOnlyWhenItsRegistersAreWritten) {
  struct Case {
    const char *what;
    TypeCode cachedType;
    bool cachedInA;
    std::function<void(OperandMoveTest &)> next;
    std::vector<std::string> listing;
    bool stillCached;
  } cases[] = {
      {"int over int", kInt, false,
       [](OperandMoveTest &t) {
         ValueRecord v = t.Global("n1", kInt);
         LoadOperandToValueRegister(v);
       },
       {"push  hl", "ld    hl,(2000)"}, false},
      // The char's push widens it into HL: it cannot wait there.
      {"char in A, int loaded", kChar, true,
       [](OperandMoveTest &t) {
         ValueRecord v = t.Global("n2", kInt);
         LoadOperandToValueRegister(v);
       },
       {"ld    l,a", "ld    h,00", "push  hl", "ld    hl,(2000)"}, false},
      {"char in A, long loaded", kChar, true,
       [](OperandMoveTest &t) {
         ValueRecord v = t.Global("n6", kLong);
         LoadOperandToValueRegister(v);
       },
       {"ld    de,(2000)", "ld    bc,(2002)"}, true},
      {"int, char widened into HL", kInt, false,
       [](OperandMoveTest &t) {
         ValueRecord v = t.Global("n5", kChar);
         LoadOperandToValueRegister(v);
       },
       {"push  hl", "ld    a,(2000)", "ld    l,a", "ld    h,00"}, false},
      {"int, char loaded into A", kInt, false,
       [](OperandMoveTest &t) {
         ValueRecord v = t.Global("n3", kChar);
         LoadOperandAllowingA(v);
       },
       {"ld    a,(2000)"}, true},
      {"int, long loaded", kInt, false,
       [](OperandMoveTest &t) {
         ValueRecord v = t.Global("n4", kLong);
         LoadOperandToValueRegister(v);
       },
       {"ld    de,(2000)", "ld    bc,(2002)"}, true},
      {"long over long", kLong, false,
       [](OperandMoveTest &) {
         ValueRecord v = MakeLongConstantValue(1);
         LoadOperandToValueRegister(v);
       },
       {"push  bc", "push  de", "ld    de,0001", "ld    bc,0000"}, false},
      {"int, HL loaded with a constant", kInt, false, [](OperandMoveTest &) { PushIntConstant(5); },
       {"push  hl", "ld    hl,0005", "push  hl"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SelectTargetCpu(TargetCpu::Z180);
    // The cached record is a loop-local, so it must be forgotten at the end of the iteration
    // before it goes out of scope.
    ValueRecord cached = InRegisters(c.cachedType);
    cached.SetByteResult(c.cachedInA);
    // The false argument is passed as the shown code gives it; the cache records a pointer to
    // cached, compared below via CachedOperand.
    CachePrimaryRegister(cached, false);
    c.next(*this);
    EXPECT_TRUE(DecodesAs(TargetCpu::Z180, Emitted(), c.listing));
    EXPECT_EQ(CachedOperand() == &cached, c.stillCached);
    EXPECT_EQ(cached.storage, c.stillCached ? ValueStorage::kPrimary : ValueStorage::kStackStruct);
    // Empties the cache so the next case starts with nothing waiting in the registers.
    ForgetPrimaryRegister(cached);
  }
}

// The store writes the registers that match the target's type: HL for int, DE then BC for long
// (low word at 2000, high at 2002), and A for char. In an IX frame, the Z180 stores L and H
// separately, while the Corvid uses one instruction.
TEST_F(OperandMoveTest, StoresWriteTheRegistersOfTheTargetsType) {
  struct Case {
    const char *what;
    TargetCpu cpu;
    TypeCode type;
    bool frame;
    std::vector<std::string> listing;
  } cases[] = {
      {"int to a global", TargetCpu::Z180, kInt, false, {"ld    (2000),hl"}},
      {"long to a global, low word first", TargetCpu::Z180, kLong, false, {"ld    (2000),de", "ld    (2002),bc"}},
      {"char from A", TargetCpu::Z180, kChar, false, {"ld    (2000),a"}},
      {"int to the frame", TargetCpu::Z180, kInt, true, {"ld    (ix+4),l", "ld    (ix+5),h"}},
      {"int to the frame, corvid", TargetCpu::Corvid, kInt, true, {"ld    (ix+4),hl"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SelectTargetCpu(c.cpu);
    Attributes().current = c.frame ? uint16_t(kAttrUseIx) : uint16_t(0);
    reported.Clear();
    // The case's index in the array, taken as &c - cases, gives each global a distinct name such
    // as store0 or store1.
    ValueRecord target = c.frame ? Auto(c.type, 4) : Global(("store" + std::to_string(&c - cases)).c_str(), c.type);
    EmitStoreValue(target, Reg::Value, LongStoreUse::kAssignment);
    EXPECT_TRUE(DecodesAs(c.cpu, Emitted(), c.listing));
    EXPECT_TRUE(reported.Empty());
  }
}

// A long or float stored by a run-time routine has its address in HL for
// the call, wherever it was: what waited in HL is pushed first.
TEST_F(OperandMoveTest, ALongStoredByItsRoutineTakesItsAddressInHl) {
  constexpr uint8_t kShared = 1, kProtected = 2;
  struct Case {
    const char *what;
    TargetCpu cpu;
    ValueStorage storage;
    TypeCode type;
    uint8_t sharing;
    LongStoreUse use;
    bool intWaitsInHl;
    std::vector<std::string> listing;
  } cases[] = {
      {"shared long assigned",
       TargetCpu::Z180,
       ValueStorage::kGlobal,
       kLong,
       kShared,
       LongStoreUse::kAssignment,
       false,
       {"ld    hl,2000", "call  0000"}},
      {"protected float assigned, corvid",
       TargetCpu::Corvid,
       ValueStorage::kGlobal,
       kFloat,
       kProtected,
       LongStoreUse::kAssignment,
       false,
       {"ld    hl,2000", "call  0000", "nop"}},
      {"shared long through its pushed address",
       TargetCpu::Z180,
       ValueStorage::kStackStruct,
       kLong,
       kShared,
       LongStoreUse::kAssignment,
       false,
       {"pop   hl", "call  0000"}},
      {"near long in the frame stepped",
       TargetCpu::Z180,
       ValueStorage::kAuto,
       kLong,
       0,
       LongStoreUse::kPlain,
       false,
       {"ld    hl,0004", "add   hl,sp", "call  0000"}},
      {"an int waiting in HL",
       TargetCpu::Z180,
       ValueStorage::kGlobal,
       kUnsignedLong,
       kShared,
       LongStoreUse::kAssignment,
       true,
       {"push  hl", "ld    hl,2000", "call  0000"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SelectTargetCpu(c.cpu);
    Emission() = {};
    reported.Clear();
    ValueRecord target = c.storage == ValueStorage::kAuto
                             ? Auto(c.type, 4)
                             : Global(("shared" + std::to_string(&c - cases)).c_str(), c.type);
    if (c.storage == ValueStorage::kStackStruct) {
      target.storage = ValueStorage::kStackStruct;
      // The target's address counts as pushed, two bytes deep; the pop hl in the listing brings
      // the offset back to zero.
      Emission().stackOffset = -2;
    }
    target.flags |= uint16_t(c.sharing << kValueMemoryClassShift);
    ValueRecord waiting = InRegisters(kInt);
    if (c.intWaitsInHl)
      CachePrimaryRegister(waiting, false);
    const int16_t depth = Emission().stackOffset;
    EmitStoreValue(target, Reg::Value, c.use);
    EXPECT_TRUE(DecodesAs(c.cpu, Emitted(), c.listing));
    // A pushed address ends at 0. Otherwise the offset drops by 2 only when the waiting int was
    // pushed, so from depth 0 it ends at -2.
    EXPECT_EQ(Emission().stackOffset, c.storage == ValueStorage::kStackStruct ? 0 : depth - 2 * c.intWaitsInHl);
    // The call writes HL, so nothing may stay cached after the store.
    EXPECT_EQ(CachedOperand(), nullptr);
    EXPECT_TRUE(reported.Empty());
  }
}

// For a word, the address is popped into DE and exchanged into HL while the value moves to DE,
// stored low byte first, then exchanged back so HL again holds the value. A char needs only the
// address popped into HL. A long is written E, D, C, B, so its low byte is at the lowest address.
TEST_F(OperandMoveTest, AStoreThroughAPushedAddressTakesTheAddressOffTheStack) {
  // *p = v: p's value was pushed while v was computed into the registers.
  struct Case {
    const char *what;
    TypeCode type;
    std::vector<std::string> listing;
  } cases[] = {
      {"int: the value goes round DE", kInt,
       {"pop   de", "ex    de,hl", "ld    (hl),e", "inc   hl", "ld    (hl),d", "ex    de,hl"}},
      {"pointer", kVoid, {"pop   de", "ex    de,hl", "ld    (hl),e", "inc   hl", "ld    (hl),d", "ex    de,hl"}},
      {"char from A", kChar, {"pop   hl", "ld    (hl),a"}},
      {"long from DE:BC", kLong,
       {"pop   hl", "ld    (hl),e", "inc   hl", "ld    (hl),d", "inc   hl", "ld    (hl),c", "inc   hl", "ld    (hl),b"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SelectTargetCpu(TargetCpu::Z180);
    Emission() = {};
    Emission().stackOffset = -2;
    reported.Clear();
    // The kVoid case is given pointer level so it stores a pointer-sized word; every target is an
    // lvalue pushed on the stack.
    ValueRecord target = MakeValue(c.type, c.type == kVoid ? kLevelPointer : kLevelNone, ValueStorage::kStackStruct, true);
    EmitStoreValue(target, Reg::Value, LongStoreUse::kAssignment);
    EXPECT_TRUE(DecodesAs(TargetCpu::Z180, Emitted(), c.listing));
    EXPECT_EQ(Emission().stackOffset, 0) << "the address is off the stack";
    EXPECT_TRUE(reported.Empty());
  }
}

// Following a pointer loads its value into HL and then reads the object through it. A char lands
// in A as a byte result, and a long reads four bytes low first into E, D, C and B. A pointer to
// pointer loses one level. Afterwards the value is in kPrimary storage and is no longer an lvalue.
TEST_F(OperandMoveTest, APointerIsFollowedToItsObject) {
  struct Case {
    const char *what;
    TargetCpu cpu;
    TypeCode type;
    uint32_t declarator;
    std::vector<std::string> listing;
    bool inA;
    uint32_t levelAfter;
  } cases[] = {
      {"int", TargetCpu::Z180, kInt, kLevelPointer,
       {"ld    hl,(2000)", "ld    a,(hl)", "inc   hl", "ld    h,(hl)", "ld    l,a"}, false, kLevelNone},
      {"int, corvid", TargetCpu::Corvid, kInt, kLevelPointer, {"ld    hl,(2000)", "ld    hl,(hl+0)"}, false,
       kLevelNone},
      {"char into A", TargetCpu::Z180, kChar, kLevelPointer, {"ld    hl,(2000)", "ld    a,(hl)"}, true,
       kLevelNone},
      {"long, low word first", TargetCpu::Z180, kLong, kLevelPointer,
       {"ld    hl,(2000)", "ld    e,(hl)", "inc   hl", "ld    d,(hl)", "inc   hl", "ld    c,(hl)", "inc   hl",
        "ld    b,(hl)"},
       false, kLevelNone},
      {"pointer to pointer", TargetCpu::Z180, kInt, AddLevel(kLevelPointer, kLevelPointer),
       {"ld    hl,(2000)", "ld    a,(hl)", "inc   hl", "ld    h,(hl)", "ld    l,a"}, false, kLevelPointer},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SelectTargetCpu(c.cpu);
    reported.Clear();
    ValueRecord pointer = Global(("ptr" + std::to_string(&c - cases)).c_str(), c.type, c.declarator);
    DereferenceOperand(pointer);
    EXPECT_TRUE(DecodesAs(c.cpu, Emitted(), c.listing));
    EXPECT_EQ(pointer.storage, ValueStorage::kPrimary);
    EXPECT_FALSE(pointer.IsLvalue());
    EXPECT_EQ(pointer.IsByteResult(), c.inA);
    EXPECT_EQ(pointer.Level(), c.levelAfter);
    EXPECT_TRUE(reported.Empty());
  }
}

// Code compiled again after a save point finds the cache, the flags, the
// stubs and the strings as they were.
TEST_F(OperandMoveTest, ASavePointBringsTheLayersStateBack) {
  ValueRecord earlier = InRegisters(kInt);
  CachePrimaryRegister(earlier, false);
  // At the save point, the pool holds two bytes with count 2; it is replaced later by five bytes,
  // and the restore must bring the count back to 2.
  FunctionStringPool() = {{'a', 0}, 2};
  const uint32_t point = PushCodeSavePoint();
  ValueRecord later = InRegisters(kLong);
  CachePrimaryRegister(later, false);
  ExpressionFlags().clearHl = true;
  SymbolRecord *function = AddSymbol("stubbed", AddLevel(kLevelNone, kLevelFunction), kInt, 1, kKindGlobal);
  StubStack().push_back(function);
  FunctionStringPool() = {{'a', 0, 'b', 'c', 0}, 5};
  // Code taken back pushed nothing: the tracked depth is what it was.
  EmitPushPair(Reg::HL);
  Emission().flagsValid = true;
  RestoreCodeSavePoint(point);
  EXPECT_EQ(Emission().stackOffset, 0);
  EXPECT_FALSE(Emission().flagsValid);
  EXPECT_EQ(CachedOperand(), &earlier);
  EXPECT_FALSE(ExpressionFlags().clearHl);
  EXPECT_TRUE(StubStack().empty());
  EXPECT_EQ(FunctionStringPool().count, 2);
  // The point is dropped once restored, and earlier is forgotten because it is a local the cache
  // still points to.
  DropCodeSavePoint(point);
  ForgetPrimaryRegister(earlier);
  // Discards the bytes emitted during the test.
  Emitted();
}

// What a move cannot do is reported and emits nothing.
TEST_F(OperandMoveTest, MovesThatCannotBeMadeAreReported) {
  struct Case {
    const char *what;
    std::function<void(OperandMoveTest &)> move;
    unsigned message;
  } cases[] = {
      {"store into a constant",
       [](OperandMoveTest &) {
         ValueRecord constant = MakeIntConstantValue(1);
         EmitStoreValue(constant, Reg::Value, LongStoreUse::kAssignment);
       },
       627},
      {"address of an automatic variable by the fixed-address load",
       [](OperandMoveTest &) {
         ValueRecord local = Auto(kInt, 2);
         OperandMove move(local);
         LoadAddressToRegister(move, Reg::HL);
       },
       629},
      {"address of a value of no storage",
       [](OperandMoveTest &) {
         // The storage is cast from a plain integer, giving a record whose storage matches none of
         // the named kinds the fixture uses.
         ValueRecord odd = MakeValue(kInt, kLevelNone, ValueStorage(7), true);
         OperandMove move(odd);
         LoadAddressToRegister(move, Reg::HL);
       },
       630},
      {"a value in registers has no address",
       [](OperandMoveTest &) {
         ValueRecord held = InRegisters(kInt);
         AddressingModeOfValue(held);
       },
       626},
      {"a store of an immediate",
       [](OperandMoveTest &) {
         ValueRecord constant = MakeIntConstantValue(1);
         OperandMove move(constant);
         // The mode is forced to immediate so RunMove attempts a two-byte store into a constant.
         move.mode = AddressingKind::kImmediate;
         RunMove(move, MoveKind::kStore, 2);
       },
       2001},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SelectTargetCpu(TargetCpu::Z180);
    reported.Clear();
    c.move(*this);
    EXPECT_TRUE(Emitted().empty());
    EXPECT_EQ(reported.Messages(), std::vector<unsigned>{c.message});
  }
}

// Exchanging the top of the stack with the registers keeps StackOffset
// with what is pushed.
TEST_F(OperandMoveTest, StackAndRegistersChangePlaces) {
  struct Case {
    const char *what;
    TypeCode stackedType;
    TypeCode heldType;
    std::vector<std::string> listing;
    int16_t stackChange;
    std::vector<std::string> labels;
    std::vector<unsigned> messages = {};
    bool heldInA = false;
  } cases[] = {
      {"word and word", kInt, kUnsigned, {"ex    (sp),hl"}, 0, {}},
      {"pushed char and word", kChar, kInt, {"ex    (sp),hl"}, 0, {}},
      {"word and char held", kInt, kChar, {"ex    (sp),hl"}, 0, {}},
      {"word and char in A", kInt, kChar, {"ld    l,a", "ld    h,00", "ex    (sp),hl"}, 0, {}, {}, true},
      {"long and long", kLong, kFloat, {"call  0000"}, 0, {"swap4_"}},
      {"word under a long", kInt, kLong, {"pop   hl", "push  bc", "push  de"}, -2, {}},
      {"long under a word", kLong, kInt, {"pop   de", "pop   bc", "push  hl"}, 2, {}},
      {"a value of no size", kNone, kInt, {}, 0, {}, {kMsgSwapSize}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SelectTargetCpu(TargetCpu::Z180);
    // Clears the fixup tables so PendingLabelList shows only the labels this case adds.
    ResetFixupTables(kResetFinal);
    reported.Clear();
    Emission().stackOffset = 0;
    ValueRecord stacked = Pushed(c.stackedType);
    ValueRecord held = InRegisters(c.heldType);
    held.SetByteResult(c.heldInA);
    SwapStackAndRegister(stacked, held);
    EXPECT_TRUE(DecodesAs(TargetCpu::Z180, Emitted(), c.listing));
    EXPECT_EQ(Emission().stackOffset, c.stackChange);
    EXPECT_EQ(PendingLabelList(), c.labels);
    EXPECT_EQ(reported.Messages(), c.messages);
    if (c.messages.empty()) {
      EXPECT_EQ(stacked.storage, ValueStorage::kPrimary);
      EXPECT_EQ(held.storage, ValueStorage::kStackStruct);
    }
  }
}

// What stands between a store of HL and a load of the same word decides
// whether the load is left out: nothing, or instructions the decoder says
// keep HL and memory, let it go; anything else, a Corvid prefix whatever the
// decoder answers for it, and an answer read with the other processor's
// tables keep the load.
TEST_F(OperandMoveTest, AReloadOfHlIsLeftOutOnlyOverCodeThatKeepsIt) {
  // The decoder lets the generator inspect the bytes emitted between the store and the load; it is
  // removed at the end so later tests run without it.
  SetInstructionDecoder(DecodeEmittedInstruction);
  struct Case {
    const char *what;
    TargetCpu cpu;
    std::vector<uint8_t> between;
    bool reloaded;
    bool otherTables = false;
  };
  const TargetCpu z = TargetCpu::Z180, c = TargetCpu::Corvid;
  const Case cases[] = {
      {"nothing", z, {}, false},
      {"a nop", z, {0x00}, false},
      {"inc hl", z, {0x23}, true},
      {"a store of A", z, {0x32, 0x00, 0x30}, true},
      {"a Corvid nop", c, {0x00}, false},
      {"an I/O prefix", c, {0xD3, 0x00}, true},
      {"altd", c, {0x76, 0x00}, true},
      {"a nop read with the Corvid's tables", z, {0x00}, true, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    SelectTargetCpu(k.cpu);
    // Decoding tables for the case's own processor, or for the other one when otherTables is set.
    DecodeEnvironment tables(k.otherTables ? (k.cpu == z ? c : z) : k.cpu);
    // Drops any HL store remembered from the previous case, so the store below is the one the load
    // is compared with.
    ForgetHlStore();
    ValueRecord stored = Global("hs", kInt);
    EmitStoreValue(stored, Reg::Value, LongStoreUse::kAssignment);
    for (uint8_t byte : k.between)
      EmitCodeByte(byte);
    // Drains the store and the bytes between it and the load, so the check below sees only what
    // the load emits.
    Emitted();
    ValueRecord loaded = Global("hs", kInt);
    {
      // The load runs while an HlReloadTest object is alive; the inner block ends its lifetime
      // right after the load.
      HlReloadTest allowed;
      LoadOperandToValueRegister(loaded);
    }
    // An empty emission means the reload was left out; either way, the value counts as held in the
    // registers.
    EXPECT_EQ(Emitted().empty(), !k.reloaded);
    EXPECT_EQ(loaded.storage, ValueStorage::kPrimary);
  }
  SetInstructionDecoder(nullptr);
}

} // namespace
} // namespace tsw::testing
