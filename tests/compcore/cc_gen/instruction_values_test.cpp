/*
 * Checks single code-generation helpers on both processors: zero tests, unary operators, switch
 * dispatch, block and structure copies, stores through a stacked address, register moves,
 * stack-variable addresses, stack-top swaps, long loads and stores, indirect cofunction calls and
 * the hooks that choose addressing kinds for moves. Each case goes through the InstructionsTest
 * fixture's Check or CheckAll, which pairs a processor with an emitting lambda, the expected
 * disassembly, messages and optional attributes. Afterwards a test reads the emission state, the
 * value record as the helper left it, and the routines and events the recorded upcalls collected.
 */
#include "compcore/cc_gen/value_queries.h"
#include "compcore/instruction_fixture.h"

namespace tsw {
namespace {

using enum BasicType;

using testing::EmitCase;
using testing::InstructionsTest;
// One-letter aliases keep the case tables narrow; Z is the Z180 and R the Corvid.
constexpr TargetCpu Z = TargetCpu::Z180;
constexpr TargetCpu R = TargetCpu::Corvid;

// The Z180 has no bool instruction, so a zero flag becomes 0 or 1 in HL. HL is loaded with 0 and
// the jr skips the inc when Z is set. Starting at 0x1000, the ld takes three bytes and the jr two,
// so 1006 is just past the one-byte inc.
const std::vector<std::string> kZ180ZeroToHl = {"ld    hl,0000", "jr    z,1006", "inc   hl"};

// Returns a followed by b. Here it writes a test's own instructions followed by the flag-to-HL
// tail.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(InstructionsTest, ZeroTestsOfEachType) {
  struct Case {
    const char *what;
    TargetCpu cpu;
    ValueRecord value;
    std::vector<std::string> texts;
  };
  // The tail's jump target moves with what comes before it. After ld a,h and or l (two bytes) it
  // is 1008, and after a three-byte call it is 1009. On the Corvid, bool hl replaces the whole
  // tail.
  const Case cases[] = {
      {"char in A", Z, CharInA(), {"or    a"}},
      {"char in A", R, CharInA(), {"or    a"}},
      {"int", Z, InRegisters(kInt), Then({"ld    a,h", "or    l"}, {"ld    hl,0000", "jr    z,1008", "inc   hl"})},
      {"int", R, InRegisters(kInt), {"bool  hl"}},
      {"pointer", Z, InRegisters(kLong, kLevelPointer), Then({"ld    a,h", "or    l"}, {"ld    hl,0000", "jr    z,1008", "inc   hl"})},
      {"long", Z, InRegisters(kLong), Then({"call  0000"}, {"ld    hl,0000", "jr    z,1009", "inc   hl"})},
      {"unsigned long", R, InRegisters(kUnsignedLong), {"ld    h,b", "ld    l,c", "or    hl,de", "bool  hl"}},
      {"float", Z, InRegisters(kFloat), Then({"call  0000"}, {"ld    hl,0000", "jr    z,1009", "inc   hl"})},
      {"float", R, InRegisters(kFloat), {"res   7,b", "ld    h,b", "ld    l,c", "or    hl,de", "bool  hl"}},
  };
  for (const Case &c : cases) {
    // A copy is passed because EmitTestForZero rewrites the record; the checks below read the
    // rewritten copy.
    ValueRecord value = c.value;
    Check({c.what, c.cpu, [&] { EmitTestForZero(value); }, c.texts});
    // Every zero test leaves the flags valid and marks the result as a condition.
    EXPECT_TRUE(Emission().flagsValid) << c.what;
    EXPECT_TRUE(Emission().valueIsCondition) << c.what;
    // A value that was not a byte result comes back as an int in the primary register with no
    // declarator levels.
    if (!c.value.IsByteResult()) {
      EXPECT_EQ(value.type, kInt) << c.what;
      EXPECT_EQ(value.declarator, 0u) << c.what;
      EXPECT_EQ(value.storage, ValueStorage::kPrimary) << c.what;
    }
  }
  // Only the Z180 long and float tests call a routine. The Corvid tests longs and floats inline
  // with or hl,de and bool hl, so exactly these two names are recorded, in case order.
  EXPECT_EQ(upcalls->routines, (std::vector<std::string>{"long.0", "flt.0"}));
}

TEST_F(InstructionsTest, ZeroTestsReuseWhatTheFlagsAlreadyHold) {
  ValueRecord value = InRegisters(kInt);
  CheckAll({
      {"flags valid", Z, [&] { Emission().flagsValid = true, EmitTestForZero(value); }, {}},
      {"condition in HL", Z, [&] { Emission().valueIsCondition = true, EmitTestForZero(value); },
       {"ld    a,h", "or    l"}},
      {"condition in HL", R, [&] { Emission().valueIsCondition = true, EmitTestForZero(value); }, {"bool  hl"}},
  });
  // A variable is loaded first; a constant is not.
  upcalls->events.clear();
  ValueRecord variable = Global(kInt);
  Check({"variable", Z, [&] { EmitTestForZero(variable); }, Then({"ld    a,h", "or    l"}, {"ld    hl,0000", "jr    z,1008", "inc   hl"})});
  // The load appears as one upcall event and not as instructions, which is why the expected text
  // starts with the test itself.
  EXPECT_EQ(upcalls->events, std::vector<std::string>{"load value"});
  // The condition an earlier test left in HL says nothing of a variable
  // tested next (the second of two ifs).
  upcalls->events.clear();
  ValueRecord next = Global(kInt);
  Check({"variable after a condition", R, [&] { Emission().valueIsCondition = true, EmitTestForZero(next); },
         {"bool  hl"}});
  EXPECT_EQ(upcalls->events, std::vector<std::string>{"load value"});
  ValueRecord constant = MakeIntConstantValue(0);
  upcalls->events.clear();
  // A constant needs no load, yet the Corvid still emits bool hl to turn it into a condition.
  Check({"constant", R, [&] { EmitTestForZero(constant); }, {"bool  hl"}});
  EXPECT_TRUE(upcalls->events.empty());
  // Polarity 0 puts a dec before the inc, and the jr lands on that inc at 1006. When Z is set, HL
  // goes 0 to 1; otherwise it goes 0 to FFFF to 0. Polarity 1 skips the only inc, so HL is 1
  // exactly when Z is clear.
  CheckAll({
      {"flag to HL, polarity 0", Z, [] { EmitZeroFlagToHl(0); },
       {"ld    hl,0000", "jr    z,1006", "dec   hl", "inc   hl"}},
      {"flag to HL, polarity 1", Z, [] { EmitZeroFlagToHl(1); }, kZ180ZeroToHl},
  });
}

TEST_F(InstructionsTest, UnaryOperators) {
  struct Case {
    const char *what;
    TargetCpu cpu;
    TypeCode type;
    UnaryOp op;
    uint32_t attributes;
    std::vector<std::string> texts;
    const char *routine;
  };
  const std::vector<std::string> call = {"call  0000"};
  // On the Corvid, int negate and complement are inline unless kAttrSize asks for size, and then
  // negate calls c.neg. For not, the first bool hl gives 1 or 0, dec turns that into 0 or FFFF,
  // and the second bool gives the inverted 0 or 1. The Z180 and every long or float operator call
  // a routine.
  const Case cases[] = {
      {"negate", R, kInt, UnaryOp::kNegate, 0, {"ex    de,hl", "bool  hl", "ld    l,h", "sbc   hl,de"}, nullptr},
      {"negate for size", R, kInt, UnaryOp::kNegate, kAttrSize, call, "c.neg"},
      {"negate", Z, kInt, UnaryOp::kNegate, 0, call, "c.neg"},
      {"not", R, kInt, UnaryOp::kLogicalNot, kAttrSize, {"bool  hl", "dec   hl", "bool  hl"}, nullptr},
      {"not", Z, kUnsigned, UnaryOp::kLogicalNot, 0, call, "c.not"},
      {"complement", R, kInt, UnaryOp::kComplement, 0,
       {"ex    de,hl", "bool  hl", "rr    hl", "scf", "sbc   hl,de"}, nullptr},
      {"complement", Z, kInt, UnaryOp::kComplement, 0, call, "c.com"},
      {"long complement", R, kLong, UnaryOp::kComplement, 0, call, "L.com"},
      {"long negate", Z, kUnsignedLong, UnaryOp::kNegate, 0, call, "L.neg"},
      {"float negate", R, kFloat, UnaryOp::kNegate, 0, call, "F.neg"},
      {"long not", Z, kLong, UnaryOp::kLogicalNot, 0, call, "L.not"},
      {"float not", R, kFloat, UnaryOp::kLogicalNot, 0, call, "F.not"},
  };
  for (const Case &c : cases) {
    // Routines are cleared per case so the comparison sees only this case's call.
    upcalls->routines.clear();
    ValueRecord value = InRegisters(c.type);
    Check({c.what, c.cpu, [&] { EmitUnaryOperator(value, c.op); }, c.texts, {}, c.attributes});
    EXPECT_EQ(upcalls->routines, c.routine ? std::vector<std::string>{c.routine} : std::vector<std::string>{})
        << c.what;
    // Logical not yields a condition as an int with flags valid, while negate and complement keep
    // the operand's type and leave both marks clear.
    const bool condition = c.op == UnaryOp::kLogicalNot;
    EXPECT_EQ(Emission().flagsValid, condition) << c.what;
    EXPECT_EQ(Emission().valueIsCondition, condition) << c.what;
    EXPECT_EQ(value.type, condition ? TypeCode(kInt) : c.type) << c.what;
  }
  ValueRecord f = InRegisters(kFloat);
  // Complement has no float form, so it reports invalid operands and emits nothing.
  Check({"float complement", Z, [&] { EmitUnaryOperator(f, UnaryOp::kComplement); }, {}, {kMsgInvalidOperands}});
  ValueRecord c = CharInA();
  // A char in A is widened into HL with a zero high byte before the Z180 negate call.
  Check({"char widened first", Z, [&] { EmitUnaryOperator(c, UnaryOp::kNegate); },
         {"ld    l,a", "ld    h,00", "call  0000"}});
}

TEST_F(InstructionsTest, SwitchDispatchCarriesItsTableAfterTheCall) {
  const SwitchCase cases[] = {{1, 0x1234, 0}, {0xFFFF, 0xE100, 0x12}};
  // The case count goes into BC before the call, and the table follows the call as five bytes per
  // case. Each entry is the first field as a word, the second as a word, both low byte first, and
  // then the third field as one byte. For example, {1, 0x1234, 0} gives 01 00 34 12 00.
  Check({"two cases", Z, [&] { EmitSwitchDispatch(cases); },
         {"ld    bc,0002", "call  0000", "db 01", "db 00", "db 34", "db 12", "db 00", "db FF", "db FF", "db 00",
          "db E1", "db 12"},
         {},
         0,
         {{6, 10}}});
  EXPECT_EQ(upcalls->routines, std::vector<std::string>{"_switch"});
  // With no cases nothing is emitted and no routine is requested, so the list still holds only the
  // earlier _switch.
  Check({"no cases", R, [] { EmitSwitchDispatch({}); }, {}});
  EXPECT_EQ(upcalls->routines, std::vector<std::string>{"_switch"});
}

TEST_F(InstructionsTest, BlockCopies) {
  ValueRecord near = Global(kChar);
  ValueRecord shared = Global(kChar);
  // A memory class of 1 in the flags sends this copy through a routine.
  shared.flags |= 1u << kValueMemoryClassShift;
  ValueRecord internal = Global(kChar);
  internal.ioSpace = IoSpace::kInternal;
  ValueRecord external = Global(kChar);
  external.ioSpace = IoSpace::kExternal;
  // Each case sets data waits, emits into extended memory, then copies n bytes. The lambda holds v
  // by reference, and the values it refers to live until the end of the test.
  const auto copy = [](const ValueRecord &v, uint16_t n, bool waits) {
    return [&v, n, waits] {
      DataWaits(waits);
      EmitIntoXmem();
      EmitBlockCopy(v, n);
    };
  };
  const std::vector<std::string> call = {"call  0000"};
  // Without waits a near copy is a single ldir. With waits, 25 bytes become an ldi loop, while 26
  // bytes and 0 bytes fall back to a routine call.
  CheckAll({
      {"ldir", Z, copy(near, 25, false), {"ldir"}},
      // The loop jumps to its ldi by the logical address it runs at.
      {"25 with data waits", Z, copy(near, 25, true), {"ldi", "jp    pe,E000"}},
      {"25 with data waits", R, copy(near, 25, true), {"ldi", "jp    lo,E000"}},
      {"26 with data waits", Z, copy(near, 26, true), call},
      {"0 with data waits", R, copy(near, 0, true), call},
      {"shared", Z, copy(shared, 4, false), call},
      {"internal I/O", R, copy(internal, 25, true), {"ioi ldir"}},
      {"external I/O", R, copy(external, 3, false), {"ioe ldir"}},
      {"I/O on the Z180", Z, copy(internal, 3, false), {}, {kMsgKindNotEncodable}},
  });
  // Three calls in case order: the 26-byte and 0-byte copies call ldir_func and the shared copy
  // calls doldir.s. The I/O cases emit inline or are refused.
  EXPECT_EQ(upcalls->routines, (std::vector<std::string>{"ldir_func", "ldir_func", "doldir.s"}));
  // Each case turned data waits on or off, so they are switched off again after the cases.
  DataWaits(false);
}

TEST_F(InstructionsTest, StructureCopiesLoadBothAddresses) {
  TypeCode id;
  NewTypeRecord("pair", &id)->size = 6;
  ValueRecord to = Global(id);
  ValueRecord from = Global(id);
  // ldir copies from HL to DE, so once both addresses are loaded through the upcall, the
  // destination must end in DE and the source in HL. The 6 in BC is the type's size.
  Check({"fixed to fixed", Z, [&] { EmitStructCopy(to, from); }, {"ex    de,hl", "ld    bc,0006", "ldir"}});
  EXPECT_EQ(upcalls->events, (std::vector<std::string>{"load address", "load address"}));
  // The source already in HL steps aside for the destination's load.
  upcalls->events.clear();
  ValueRecord to2 = Global(id);
  ValueRecord inHl = InRegisters(id);
  inHl.SetLvalue(true);
  // The source already in HL is swapped into DE, the destination is loaded into HL, and a second
  // exchange puts each where ldir wants it; only one load event is recorded.
  Check({"source in HL", R, [&] { EmitStructCopy(to2, inHl); },
         {"ex    de,hl", "ex    de,hl", "ld    bc,0006", "ldir"}});
  EXPECT_EQ(upcalls->events, std::vector<std::string>{"load address"});
  ValueRecord io = Global(id);
  io.ioSpace = IoSpace::kExternal;
  upcalls->events.clear();
  // A structure copy into I/O space is refused before any address is loaded, so no event is
  // recorded.
  Check({"I/O", R, [&] { EmitStructCopy(io, from); }, {}, {kMsgStructCopyIo}});
  EXPECT_TRUE(upcalls->events.empty());
}

TEST_F(InstructionsTest, StoringHlThroughAStackedAddress) {
  ValueRecord target = InRegisters(kInt);
  target.storage = ValueStorage::kStackStruct;
  const ValueRecord source = InRegisters(kInt);
  CheckAll({
      {"Corvid", R, [&] { StoreHlThroughStackedAddress(target, source); }, {"pop   iy", "ld    (iy+0),hl"}},
      // The Z180 has no 16-bit store through IY.
      {"Z180", Z, [&] { StoreHlThroughStackedAddress(target, source); },
       {"pop   iy", "ld    (iy+0),l", "ld    (iy+1),h"}},
  });
  EXPECT_EQ(Emission().stackOffset, 2);
  ValueRecord io = target;
  io.ioSpace = IoSpace::kInternal;
  const ValueRecord longSource = InRegisters(kLong);
  // An I/O target and a long source are both refused with nothing emitted.
  CheckAll({
      {"I/O", R, [&] { StoreHlThroughStackedAddress(io, source); }, {}, {kMsgInvalidOperands}},
      {"a long", Z, [&] { StoreHlThroughStackedAddress(target, longSource); }, {}, {kMsgStoreTypeAddress}},
  });
}

TEST_F(InstructionsTest, RegisterValuesMoveIntoPairs) {
  struct Case {
    const char *what;
    ValueRecord value;
    Reg pair;
    std::vector<std::string> texts;
    std::vector<unsigned> messages;
  };
  // A char widens with a zero high byte. An int reaches BC by copying H and L, reaches DE by
  // exchange, and stays put for HL. A is not a pair, so a char and an int both report a message
  // for it.
  const Case cases[] = {
      {"char to BC", CharInA(), Reg::BC, {"ld    c,a", "ld    b,00"}, {}},
      {"char to DE", CharInA(), Reg::DE, {"ld    e,a", "ld    d,00"}, {}},
      {"char to HL", CharInA(), Reg::HL, {"ld    l,a", "ld    h,00"}, {}},
      {"char to A", CharInA(), Reg::A, {}, {kMsgCharPair}},
      {"int to BC", InRegisters(kInt), Reg::BC, {"ld    b,h", "ld    c,l"}, {}},
      {"pointer to DE", InRegisters(kChar, kLevelPointer), Reg::DE, {"ex    de,hl"}, {}},
      {"int stays in HL", InRegisters(kUnsigned), Reg::HL, {}, {}},
      {"int to A", InRegisters(kInt), Reg::A, {}, {kMsgIntPair}},
      {"long stays", InRegisters(kLong), Reg::HL, {}, {}},
      {"structure", InRegisters(kLabel), Reg::HL, {}, {kMsgRegisterMoveType}},
  };
  for (const Case &c : cases) {
    ValueRecord value = c.value;
    Check({c.what, Z, [&] { MoveRegisterValueToPair(value, c.pair); }, c.texts, c.messages});
  }
  ValueRecord widened = CharInA();
  // Moving a char into a pair turns the record into an int that is no longer a byte result;
  // NarrowHlToA goes the other way.
  MoveRegisterValueToPair(widened, Reg::DE);
  EXPECT_FALSE(widened.IsByteResult());
  EXPECT_EQ(widened.type, kInt);
  ValueRecord narrowed = InRegisters(kInt);
  NarrowHlToA(narrowed);
  EXPECT_TRUE(narrowed.IsByteResult());
  Emitted();
}

TEST_F(InstructionsTest, StackVariableAddresses) {
  ValueRecord local;
  // An auto int at frame offset 4.
  InitValueRecord(local, ValueStorage::kAuto, kInt, 0, nullptr, 4, nullptr, 1, 0);
  const auto load = [&](Reg pair) {
    return [&local, pair] {
      // With the stack offset at -2, the distance from SP is 4 + 2 = 6, the 0006 loaded before add
      // hl,sp. In a cofunction the raw 4 is added to a base read through IX instead, with DE saved
      // around the add.
      Emission().stackOffset = -2;
      LoadStackOperand(local, pair);
    };
  };
  // For DE and BC the address is built in HL and then moved. Asking for A builds it in HL and
  // reports a message.
  CheckAll({
      {"into HL", Z, load(Reg::HL), {"ld    hl,0006", "add   hl,sp"}},
      {"into DE", R, load(Reg::DE), {"ld    hl,0006", "add   hl,sp", "ex    de,hl"}},
      {"into BC", Z, load(Reg::BC), {"ld    hl,0006", "add   hl,sp", "ld    b,h", "ld    c,l"}},
      {"in a cofunction", Z, load(Reg::HL),
       {"ld    hl,0004", "push  de", "ld    e,(ix+0)", "ld    d,(ix+1)", "add   hl,de", "pop   de"},
       {},
       1u << kAttrCofuncShift},
      {"into A", Z, load(Reg::A), {"ld    hl,0006", "add   hl,sp"}, {kMsgIntPair}},
  });
  // Afterwards the record describes an lvalue whose address is now in the primary register.
  EXPECT_EQ(local.storage, ValueStorage::kPrimary);
  EXPECT_TRUE(local.IsLvalue());
  EXPECT_EQ(upcalls->events.front(), "flush if in 9");
}

TEST_F(InstructionsTest, SwapsOfTheStackTop) {
  CheckAll({
      {"int", Z, [] { EmitSwapTop(kInt); }, {"ex    (sp),hl"}},
      {"pointer", R, [] { EmitSwapTop(kVoid); }, {"ex    (sp),hl"}},
      {"long", Z, [] { EmitSwapTop(kFloat); }, {"call  0000"}},
      {"char", Z, [] { EmitSwapTop(kChar); }, {}, {kMsgSwapSize}},
  });
  EXPECT_EQ(upcalls->routines, std::vector<std::string>{"swap4."});
}

TEST_F(InstructionsTest, LongLoadsAndStoresByMemoryClass) {
  struct Case {
    const char *what;
    TargetCpu cpu;
    uint8_t memoryClass;
    uint32_t attributes;
    bool load;
    LongStoreUse use;
    // A routine call depends on processor, memory class, size attribute and use. In these cases
    // the near load for speed, the protected load and the near assignment for speed stay inline.
    const char *routine; // null: the caller emits it inline
  } cases[] = {
      {"shared load", Z, 1, 0, true, LongStoreUse::kPlain, "llong.s"},
      {"near load for size", R, 0, kAttrSize, true, LongStoreUse::kPlain, "llong."},
      {"near load for speed", R, 0, 0, true, LongStoreUse::kPlain, nullptr},
      {"protected load", Z, 2, 0, true, LongStoreUse::kPlain, nullptr},
      {"shared store", Z, 1, 0, false, LongStoreUse::kPlain, "slong.s"},
      {"protected store", R, 2, 0, false, LongStoreUse::kPlain, "slong.ss"},
      {"near store", Z, 0, 0, false, LongStoreUse::kPlain, "slong."},
      {"assignment, shared", Z, 1, 0, false, LongStoreUse::kAssignment, "st4.s"},
      {"assignment, protected", R, 2, 0, false, LongStoreUse::kAssignment, "slong_ss"},
      {"assignment, near for size", Z, 0, kAttrSize, false, LongStoreUse::kAssignment, "st4."},
      {"assignment, near for size", R, 0, kAttrSize, false, LongStoreUse::kAssignment, "slong_"},
      {"assignment, near for speed", Z, 0, 0, false, LongStoreUse::kAssignment, nullptr},
  };
  for (const Case &c : cases) {
    upcalls->events.clear();
    ValueRecord value = Global(kLong);
    // The class goes into the value's flags at kValueMemoryClassShift.
    value.flags |= uint16_t(c.memoryClass << kValueMemoryClassShift);
    bool called = false;
    Check({c.what, c.cpu,
           [&] { called = c.load ? EmitLongLoadCall(value) : EmitLongStoreCall(value, c.use); },
           c.routine ? std::vector<std::string>{"call  0000"} : std::vector<std::string>{}, {}, c.attributes});
    // The return value tells the caller whether a call was emitted, and it must match a non-null
    // routine.
    EXPECT_EQ(called, c.routine != nullptr) << c.what;
    if (c.routine) {
      // A call first requests the address load and then the routine.
      EXPECT_EQ(upcalls->events, (std::vector<std::string>{"load address", std::string("call ") + c.routine}))
          << c.what;
    }
  }
  ValueRecord io = Global(kLong);
  io.ioSpace = IoSpace::kInternal;
  // An I/O long stays inline: the store returns false and emits nothing.
  Check({"I/O stays inline", R, [&] { EXPECT_FALSE(EmitLongStoreCall(io, LongStoreUse::kPlain)); }, {}});
  ValueRecord word = Global(kInt);
  // A value that is not long is refused, with a different message for load and for store.
  CheckAll({
      {"int load", Z, [&] { EmitLongLoadCall(word); }, {}, {kMsgStoreTypeFinish}},
      {"int store", Z, [&] { EmitLongStoreCall(word, LongStoreUse::kPlain); }, {}, {kMsgStoreTypeValue}},
  });
}

TEST_F(InstructionsTest, CallsThroughAPointerReturnAfterTheJump) {
  ValueRecord stacked = InRegisters(kInt, 0x32);
  stacked.storage = ValueStorage::kStackStruct;
  // The pointer is popped into IY, a return address is pushed, and then the jump follows. At
  // 0x1000, pop iy is 2 bytes, ld de,nn 3, push de 1 and jp (iy) 2, so 1008 is just past the jump.
  Check({"pointer on the stack", Z, [&] { EmitCofunctionIndirectCall(stacked); },
         {"pop   iy", "ld    de,1008", "push  de", "jp    (iy)"}});
  EXPECT_EQ(upcalls->events, std::vector<std::string>{"pop value"});
  EXPECT_EQ(Emission().stackOffset, 2);
  ValueRecord pushed = InRegisters(kInt, 0x32);
  // When the caller already pushed the pointer, ex (sp),hl trades it for the return address and
  // the code jumps through HL. On the Z180, 3 + 1 + 1 bytes give 1005; the Corvid's sequence is
  // one byte longer, giving 1006.
  CheckAll({
      {"pointer pushed by the caller", Z, [&] { EmitCofunctionIndirectCall(pushed); },
       {"ld    hl,1005", "ex    (sp),hl", "jp    (hl)"}},
      {"pointer pushed by the caller", R, [&] { EmitCofunctionIndirectCall(pushed); },
       {"ld    hl,1006", "ex    (sp),hl", "jp    (hl)"}},
  });
}

TEST_F(InstructionsTest, MoveHooksOfTheProcessor) {
  struct FrameCase {
    const char *what;
    TargetCpu cpu;
    uint32_t attributes;
    TypeCode type;
    int16_t offset;
    bool frameIndex;
    AddressingKind kind;
  } frames[] = {
      {"useix int", Z, kAttrUseIx, kInt, -4, true, AddressingKind::kFrame},
      {"useix, offset 0", Z, kAttrUseIx, kInt, 0, false, AddressingKind::kIndirectHL},
      {"useix, offset 126", Z, kAttrUseIx, kInt, 126, false, AddressingKind::kIndirectHL},
      {"useix, offset -128", R, kAttrUseIx, kInt, -128, true, AddressingKind::kFrame},
      {"useix long", Z, kAttrUseIx, kLong, 2, false, AddressingKind::kIndirectHL},
      {"no useix", Z, 0, kInt, 2, false, AddressingKind::kIndirectHL},
      {"Corvid int on the stack", R, 0, kInt, 2, false, AddressingKind::kStack},
      {"Corvid int beyond SP's reach", R, 0, kInt, 256, false, AddressingKind::kIndirectHL},
      {"Corvid long", R, 0, kLong, 2, false, AddressingKind::kIndirectHL},
      {"Corvid cofunction", R, 1u << kAttrCofuncShift, kInt, 2, false, AddressingKind::kIndirectHL},
  };
  for (const FrameCase &c : frames) {
    SetCpu(c.cpu);
    Attributes().current = c.attributes;
    ValueRecord local;
    // The offset passes through int32_t so a negative one sign-extends into the unsigned field.
    InitValueRecord(local, ValueStorage::kAuto, c.type, 0, nullptr, uint32_t(int32_t(c.offset)), nullptr, 1, 0);
    EXPECT_EQ(CanUseFrameIndex(local), c.frameIndex) << c.what;
    EXPECT_EQ(ChooseFrameAddressingKind(local), c.kind) << c.what;
  }
  TypeCode id;
  NewTypeRecord("big", &id)->size = 8;
  Attributes().current = kAttrUseIx;
  ValueRecord structure;
  InitValueRecord(structure, ValueStorage::kAuto, id, 0, nullptr, uint32_t(-8), nullptr, 1, 0);
  // An 8-byte structure at -8 under useix also takes the frame index.
  EXPECT_TRUE(CanUseFrameIndex(structure));

  using K = AddressingKind;
  SetCpu(Z);
  EXPECT_EQ(ChunkCapacity(MoveKind::kLoad, K::kImmediate, Reg::HL), 2);
  EXPECT_EQ(ChunkCapacity(MoveKind::kStore, K::kImmediate, Reg::HL), 0);
  EXPECT_EQ(ChunkCapacity(MoveKind::kStore, K::kDirect, Reg::HL), 2);
  EXPECT_EQ(ChunkCapacity(MoveKind::kLoad, K::kIndirectHL, Reg::HL), 1);
  EXPECT_EQ(ChunkCapacity(MoveKind::kLoad, K::kRegister, Reg::HL), 0);
  SetCpu(R);
  EXPECT_EQ(ChunkCapacity(MoveKind::kLoad, K::kFrame, Reg::HL), 2);
  EXPECT_EQ(ChunkCapacity(MoveKind::kStore, K::kIndirectHL, Reg::DE), 1);
  EXPECT_EQ(ChunkCapacity(MoveKind::kStore, K::kStack, Reg::HL), 2);

  ValueRecord internal = Global(kInt);
  internal.ioSpace = IoSpace::kInternal;
  ValueRecord pointerToIo = Global(kInt, kLevelPointer);
  pointerToIo.ioSpace = IoSpace::kExternal;
  ValueRecord addressOfIo = InRegisters(kInt);
  addressOfIo.SetLvalue(true);
  addressOfIo.ioSpace = IoSpace::kExternal;
  PrimaryRegister hl;
  hl.SetForType(kInt, Reg::HL);
  PrimaryRegister de;
  de.SetForType(kVoid, Reg::DE);
  // A value in I/O space gets its prefix, ioi or ioe, emitted before the chunk. The pointer case
  // here gets none, while an address held in registers carries its I/O space. The Z180 cannot
  // encode the prefix at all.
  CheckAll({
      // The prefix decodes with the instruction it modifies.
      {"chunk in internal I/O", R, [&] { MoveBeforeChunk(internal), EmitFixed(Fixed::kLdAHOrL); },
       {"ioi ld    a,h", "or    l"}},
      {"chunk through a pointer", R, [&] { MoveBeforeChunk(pointerToIo); }, {}},
      {"chunk at an address in registers", R, [&] { MoveBeforeChunk(addressOfIo), EmitFixed(Fixed::kLdAHOrL); },
       {"ioe ld    a,h", "or    l"}},
      {"chunk in I/O on the Z180", Z, [&] { MoveBeforeChunk(internal); }, {}, {kMsgKindNotEncodable}},
      {"steps between chunks", Z,
       [] {
         // After an indirect-HL load, the first MoveAfterChunk(true) emits the pending inc hl; the
         // later calls add nothing, since only one inc hl follows.
         EmitLoadRegister(Reg::A, K::kIndirectHL);
         MoveAfterChunk(true);
         MoveAfterChunk(false);
         MoveAfterChunk(true);
       },
       {"ld    a,(hl)", "inc   hl"}},
      {"finish once", R,
       [] {
         // The Corvid loads BC from the stack through HL, and the code byte 2 is the offset.
         // MoveEnd emits the finish, ld b,h and ld c,l, only once even when it is called twice.
         EmitLoadRegister(Reg::BC, K::kStack);
         EmitCodeByte(2);
         MoveEnd();
         MoveEnd();
       },
       {"ld    hl,(sp+2)", "ld    b,h", "ld    c,l"}},
      {"keeps HL", Z, [&] { AdjustStackForValue(hl, 300); },
       {"exx", "ld    hl,012C", "add   hl,sp", "ld    sp,hl", "exx"}},
      {"HL free", Z, [&] { AdjustStackForValue(de, 300); }, {"ld    hl,012C", "add   hl,sp", "ld    sp,hl"}},
      {"other move kind", Z, [] { MoveOtherKind(); }, {}, {kMsgBadMoveKind}},
  });
}

} // namespace
} // namespace tsw
