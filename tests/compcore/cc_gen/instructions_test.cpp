#include "compcore/cc_gen/value_queries.h"
#include "compcore/instruction_fixture.h"

namespace tsw {
namespace {

using testing::EmitCase;
using testing::InstructionsTest;
constexpr TargetCpu Z = TargetCpu::Z180;
constexpr TargetCpu R = TargetCpu::Corvid;

TEST_F(InstructionsTest, EveryFixedTemplateDecodesOnItsProcessor) {
  for (TargetCpu cpu : {Z, R}) {
    SetCpu(cpu);
    // Walks every Fixed value up to kShiftHlRightArithmetic, which bounds the loop.
    for (unsigned f = 0; f <= unsigned(Fixed::kShiftHlRightArithmetic); ++f) {
      // Messages are cleared per template so a refusal is charged to this one.
      reported.Clear();
      EmitFixed(Fixed(f));
      const std::vector<uint8_t> bytes = Emitted();
      if (!reported.Empty()) {
        // A form the processor lacks emits nothing.
        EXPECT_TRUE(bytes.empty()) << f;
        EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgKindNotEncodable});
        continue;
      }
      // ld hl,nn and the call take their word from the caller.
      std::vector<uint8_t> whole = bytes;
      if (PendingOperandKind() == OperandKind::kWord || Fixed(f) == Fixed::kCall)
        whole.insert(whole.end(), {0x34, 0x12});
      const std::vector<std::string> lines = testing::DecodeAll(cpu, whole);
      ASSERT_FALSE(lines.empty()) << f;
      for (const std::string &line : lines)
        EXPECT_EQ(line.find("???"), std::string::npos) << f << ": " << testing::HexBytes(whole);
    }
  }
}

TEST_F(InstructionsTest, CorvidOnlyFormsNeverReachTheZ180) {
  // Besides the Corvid-only forms, di and ld a,i are refused on the Corvid. The logical right
  // shift differs: the Corvid clears carry with or a before rr hl, and the Z180 uses srl h then rr
  // l.
  CheckAll({
      {"lret", Z, [] { EmitFixed(Fixed::kLret); }, {}, {kMsgKindNotEncodable}},
      {"push ip", Z, [] { EmitFixed(Fixed::kPushIp); }, {}, {kMsgKindNotEncodable}},
      {"bool hl", Z, [] { EmitFixed(Fixed::kBoolHl); }, {}, {kMsgKindNotEncodable}},
      {"or hl,de", Z, [] { EmitFixed(Fixed::kOrHlDeFromBc); }, {}, {kMsgKindNotEncodable}},
      {"ipset", Z, [] { EmitIpset(1); }, {}, {kMsgKindNotEncodable}},
      {"ipres", Z, [] { EmitIpres(); }, {}, {kMsgKindNotEncodable}},
      {"di on the Corvid", R, [] { EmitFixed(Fixed::kDi); }, {}, {kMsgKindNotEncodable}},
      {"ld a,i on the Corvid", R, [] { EmitFixed(Fixed::kLdAI); }, {}, {kMsgKindNotEncodable}},
      {"ex (sp),hl", Z, [] { EmitFixed(Fixed::kExSpHl); }, {"ex    (sp),hl"}},
      {"ex (sp),hl", R, [] { EmitFixed(Fixed::kExSpHl); }, {"ex    (sp),hl"}},
      {"logical shift", R, [] { EmitFixed(Fixed::kShiftHlRightLogical); }, {"or    a", "rr    hl"}},
      {"logical shift", Z, [] { EmitFixed(Fixed::kShiftHlRightLogical); }, {"srl   h", "rr    l"}},
      {"arithmetic shift", R, [] { EmitFixed(Fixed::kShiftHlRightArithmetic); }, {"sra   h", "rr    l"}},
      {"arithmetic shift", Z, [] { EmitFixed(Fixed::kShiftHlRightArithmetic); }, {"sra   h", "rr    l"}},
  });
}

TEST_F(InstructionsTest, StackAdjustmentsTakeTheCheapestForm) {
  const auto adjust = [](int16_t delta, bool keepHl) { return [=] { EmitAdjustStackPointer(delta, keepHl); }; };
  const std::vector<std::string> pushes2 = {"push  af", "push  af"};
  // -4 is two push af either way, and -6 for speed goes through HL, where FFFA is -6. For size, -6
  // is three pushes and +12 keeping HL is six pops. An odd 7 cannot be made from two-byte pushes.
  // On the Corvid, add sp takes a signed byte: -300 is -128, -128 and D4 (-44), 381 is three 7F,
  // and 400 goes through HL instead.
  CheckAll({
      {"zero", Z, adjust(0, false), {}},
      {"zero", R, adjust(0, true), {}},
      {"-4 for size", Z, adjust(-4, false), pushes2, {}, kAttrSize},
      {"-4 for speed", Z, adjust(-4, false), pushes2},
      {"-6 for speed", Z, adjust(-6, false), {"ld    hl,FFFA", "add   hl,sp", "ld    sp,hl"}},
      {"-6 for speed keeping HL", Z, adjust(-6, true),
       {"exx", "ld    hl,FFFA", "add   hl,sp", "ld    sp,hl", "exx"}},
      {"-6 for size keeping HL", Z, adjust(-6, true), {"push  af", "push  af", "push  af"}, {}, kAttrSize},
      {"+12 for size", Z, adjust(12, false), {"ld    hl,000C", "add   hl,sp", "ld    sp,hl"}, {}, kAttrSize},
      {"+12 for size keeping HL", Z, adjust(12, true),
       {"pop   af", "pop   af", "pop   af", "pop   af", "pop   af", "pop   af"}, {}, kAttrSize},
      {"odd", Z, adjust(7, false), {"ld    hl,0007", "add   hl,sp", "ld    sp,hl"}},
      {"+2", R, adjust(2, false), {"add   sp,02"}},
      {"-300", R, adjust(-300, false), {"add   sp,80", "add   sp,80", "add   sp,D4"}},
      {"381", R, adjust(381, false), {"add   sp,7F", "add   sp,7F", "add   sp,7F"}},
      {"400", R, adjust(400, false), {"ld    hl,0190", "add   hl,sp", "ld    sp,hl"}},
      {"400 keeping HL", R, adjust(400, true), {"exx", "ld    hl,0190", "add   hl,sp", "ld    sp,hl", "exx"}},
  });
}

TEST_F(InstructionsTest, OnlyANonZeroAdjustmentForgetsTheCondition) {
  Emission().valueIsCondition = true;
  // A zero adjustment emits nothing and keeps the condition; a real one clears both the condition
  // and flagsValid.
  EmitAdjustStackPointer(0, false);
  EXPECT_TRUE(Emission().valueIsCondition);
  EmitAdjustStackPointer(2, false);
  EXPECT_FALSE(Emission().valueIsCondition);
  EXPECT_FALSE(Emission().flagsValid);

  Emission().stackOffset = -6;
  // The delta is added to the tracked offset: -6 + 4 = -2.
  EmitStackAdjustAndTrack(4);
  EXPECT_EQ(Emission().stackOffset, -2);
  Emitted();
}

TEST_F(InstructionsTest, PushesAndPopsKeepTheStackOffset) {
  CheckAll({
      {"push BC DE HL", Z, [] { EmitPushPair(Reg::BC), EmitPushPair(Reg::DE), EmitPushPair(Reg::HL); },
       {"push  bc", "push  de", "push  hl"}},
      {"by index", R, [] { EmitPushByIndex(4), EmitPopByIndex(5), EmitPopByIndex(3); },
       {"push  ix", "pop   iy", "pop   af"}},
      {"push A", Z, [] { EmitPushPair(Reg::A); }, {}, {kMsgBadPushPair}},
      {"pop none", Z, [] { EmitPopPair(Reg::None); }, {}, {kMsgBadPopPair}},
      {"index 6", Z, [] { EmitPopByIndex(6); }, {}, {kMsgBadPopPair}},
  });
  // After the reset, two pushes and one pop net -2 - 2 + 2 = -2.
  ResetInstructionEmission();
  EmitPushPair(Reg::DE);
  EmitPushPair(Reg::HL);
  EmitPopPair(Reg::BC);
  EXPECT_EQ(Emission().stackOffset, -2);
  Emitted();
}

TEST_F(InstructionsTest, ReturnsFramesAndInterruptState) {
  const auto inXmem = [](std::function<void()> f) {
    return [f] {
      EmitIntoXmem();
      f();
    };
  };
  // Outside extended memory, and on the Z180 in it, a return is ret; only the Corvid in extended
  // memory uses lret, and an interrupt return is reti. The frame pushes IX, sets it to SP and then
  // reserves 4 bytes: two push af on the Z180, add sp,FC (-4) on the Corvid. In the Z180 restore,
  // pop af is 1 byte and jp po 3, so 1005 is just past the ei at 1004.
  CheckAll({
      {"ret", Z, [] { EmitReturn(false); }, {"ret"}},
      {"ret in Z180 extended memory", Z, inXmem([] { EmitReturn(false); }), {"ret"}},
      {"ret", R, [] { EmitReturn(false); }, {"ret"}},
      {"lret", R, inXmem([] { EmitReturn(false); }), {"lret"}},
      {"interrupt", R, inXmem([] { EmitReturn(true); }), {"reti"}},
      {"interrupt", Z, [] { EmitReturn(true); }, {"reti"}},
      {"frame", Z, [] { EmitFramePointerSetup(4), EmitFramePointerRelease(); },
       {"push  ix", "ld    ix,0000", "add   ix,sp", "push  af", "push  af", "ld    sp,ix", "pop   ix"}},
      {"frame", R, [] { EmitFramePointerSetup(4); }, {"push  ix", "ld    ix,0000", "add   ix,sp", "add   sp,FC"}},
      {"ei di", Z, [] { EmitEnableInterrupts(), EmitDisableInterrupts(1); }, {"ei", "di"}},
      {"ipres ipset", R, [] { EmitEnableInterrupts(), EmitDisableInterrupts(3); }, {"ipres", "ipset 3"}},
      {"disable at 4", R, [] { EmitDisableInterrupts(4); }, {}, {kMsgConstantOutOfRange}},
      {"ipset 4", R, [] { EmitIpset(4); }, {}, {kMsgConstantOutOfRange}},
      {"ipset -1", R, [] { EmitIpset(-1); }, {}, {kMsgConstantOutOfRange}},
      {"save", Z, [] { EmitPushInterruptState(1); }, {"ld    a,eir", "push  af", "di"}},
      {"save", R, [] { EmitPushInterruptState(1); }, {"push  ip", "ipset 1"}},
      {"restore", R, [] { EmitPopInterruptState(); }, {"pop   ip"}},
      // Interrupts come back on only when they were on: the jump lands
      // after the ei.
      {"restore", Z, [] { EmitPopInterruptState(); }, {"pop   af", "jp    po,1005", "ei"}},
  });
  ResetInstructionEmission();
  SetCpu(Z);
  // The return value is the bytes pushed. On the Z180, push af gives 2 and is tracked in
  // ipStackOffset while stackOffset stays 0; the Corvid's push ip gives 1.
  EXPECT_EQ(EmitPushInterruptState(0), 2);
  EXPECT_EQ(Emission().ipStackOffset, -2);
  EXPECT_EQ(Emission().stackOffset, 0);
  EXPECT_EQ(EmitPopInterruptState(), 2);
  EXPECT_EQ(Emission().ipStackOffset, 0);
  SetCpu(R);
  EXPECT_EQ(EmitPushInterruptState(0), 1);
  EXPECT_EQ(Emission().ipStackOffset, -1);
  Emitted();
}

// Emits a load or store cell with the operand bytes its addressing kind
// takes, so the whole instruction decodes.
void Operand(AddressingKind kind) {
  // Immediate follows the pending operand kind, a word 0x1234 or a byte 0x12. Direct takes 0x2000,
  // and frame and stack take displacement 4, which gives the (2000) and +4 in the expected texts.
  switch (kind) {
  case AddressingKind::kImmediate:
    if (PendingOperandKind() == OperandKind::kWord)
      EmitWord(0x1234);
    else
      EmitCodeByte(0x12);
    break;
  case AddressingKind::kDirect:
    EmitWord(0x2000);
    break;
  case AddressingKind::kFrame:
  case AddressingKind::kStack:
    EmitCodeByte(0x04);
    break;
  default:
    break;
  }
}

TEST_F(InstructionsTest, LoadCellsWithTheirStepAndFinish) {
  using K = AddressingKind;
  struct Cell {
    TargetCpu cpu;
    Reg reg;
    K kind;
    std::vector<std::string> texts; // the load, then its step, then its finish
  } cells[] = {
      {Z, Reg::B, K::kImmediate, {"ld    b,12"}},
      {Z, Reg::B, K::kIndirectHL, {"ld    b,(hl)", "inc   hl"}},
      {Z, Reg::E, K::kFrame, {"ld    e,(ix+4)"}},
      {Z, Reg::A, K::kDirect, {"ld    a,(2000)"}},
      {Z, Reg::A, K::kIndirectHL, {"ld    a,(hl)", "inc   hl"}},
      {Z, Reg::BC, K::kImmediate, {"ld    bc,1234"}},
      {Z, Reg::DE, K::kDirect, {"ld    de,(2000)"}},
      {Z, Reg::HL, K::kDirect, {"ld    hl,(2000)"}},
      {Z, Reg::H, K::kImmediate, {"ld    h,12"}},
      {R, Reg::L, K::kFrame, {"ld    l,(ix+4)"}},
      {R, Reg::C, K::kIndirectHL, {"ld    c,(hl)", "inc   hl"}},
      {R, Reg::HL, K::kIndirectHL, {"ld    hl,(hl+0)"}},
      {R, Reg::HL, K::kFrame, {"ld    hl,(ix+4)"}},
      {R, Reg::HL, K::kStack, {"ld    hl,(sp+4)"}},
      {R, Reg::BC, K::kStack, {"ld    hl,(sp+4)", "ld    b,h", "ld    c,l"}},
      {R, Reg::DE, K::kStack, {"ld    hl,(sp+4)", "ex    de,hl"}},
      {R, Reg::HL, K::kDirect, {"ld    hl,(2000)"}},
  };
  for (const Cell &c : cells) {
    Check({"load", c.cpu, [&] {
             EmitLoadRegister(c.reg, c.kind);
             Operand(c.kind);
             EmitCodeSequence(StepTemplate());
             EmitCodeSequence(FinishTemplate());
           },
           c.texts});
    // The register asked for is recorded even when the instruction itself loads HL.
    EXPECT_EQ(LastLoadedRegister(), c.reg);
  }
  // Stack addressing on the Z180, A from the Corvid stack and the register kind are not encodable.
  // BC through HL, B direct and the value register report that no load form exists.
  CheckAll({
      {"Z180 stack", Z, [] { EmitLoadRegister(Reg::HL, K::kStack); }, {}, {kMsgKindNotEncodable}},
      {"Corvid A from the stack", R, [] { EmitLoadRegister(Reg::A, K::kStack); }, {}, {kMsgKindNotEncodable}},
      {"register kind", Z, [] { EmitLoadRegister(Reg::B, K::kRegister); }, {}, {kMsgKindNotEncodable}},
      {"BC through HL", Z, [] { EmitLoadRegister(Reg::BC, K::kIndirectHL); }, {}, {kMsgNoLoadForm}},
      {"B direct", R, [] { EmitLoadRegister(Reg::B, K::kDirect); }, {}, {kMsgNoLoadForm}},
      {"the value register", Z, [] { EmitLoadRegister(Reg::Value, K::kImmediate); }, {}, {kMsgNoLoadForm}},
  });
}

TEST_F(InstructionsTest, StoreCellsWithTheirStep) {
  using K = AddressingKind;
  struct Cell {
    TargetCpu cpu;
    Reg reg;
    K kind;
    std::vector<std::string> texts;
  } cells[] = {
      {Z, Reg::B, K::kDirect, {"ld    a,b", "ld    (2000),a"}},
      {Z, Reg::L, K::kIndirectHL, {"ld    (hl),l", "inc   hl"}},
      {Z, Reg::A, K::kFrame, {"ld    (ix+4),a"}},
      {Z, Reg::A, K::kDirect, {"ld    (2000),a"}},
      {Z, Reg::DE, K::kDirect, {"ld    (2000),de"}},
      {Z, Reg::HL, K::kDirect, {"ld    (2000),hl"}},
      {R, Reg::HL, K::kFrame, {"ld    (ix+4),hl"}},
      {R, Reg::HL, K::kStack, {"ld    (sp+4),hl"}},
      {R, Reg::BC, K::kDirect, {"ld    (2000),bc"}},
      {R, Reg::E, K::kIndirectHL, {"ld    (hl),e", "inc   hl"}},
  };
  for (const Cell &c : cells)
    Check({"store", c.cpu, [&] {
             EmitStoreRegister(c.reg, c.kind);
             Operand(c.kind);
             EmitCodeSequence(StepTemplate());
             EmitCodeSequence(FinishTemplate());
           },
           c.texts});
  CheckAll({
      {"immediate", Z, [] { EmitStoreRegister(Reg::A, K::kImmediate); }, {}, {kMsgKindNotEncodable}},
      {"Z180 stack", Z, [] { EmitStoreRegister(Reg::HL, K::kStack); }, {}, {kMsgKindNotEncodable}},
      {"HL through HL", Z, [] { EmitStoreRegister(Reg::HL, K::kIndirectHL); }, {}, {kMsgNoStoreForm}},
      {"DE on the Corvid stack", R, [] { EmitStoreRegister(Reg::DE, K::kStack); }, {}, {kMsgKindNotEncodable}},
      {"store 5 through HL", Z, [] { EmitStoreImmediate(K::kIndirectHL), EmitCodeByte(5), EmitCodeSequence(StepTemplate()); },
       {"ld    (hl),05", "inc   hl"}},
      {"store 5 at ix+2", R, [] { EmitStoreImmediate(K::kFrame), EmitCodeByte(2), EmitCodeByte(5); },
       {"ld    (ix+2),05"}},
      {"store immediate direct", Z, [] { EmitStoreImmediate(K::kDirect); }, {}, {kMsgNoStoreImmediate}},
  });
}

TEST_F(InstructionsTest, AccumulatorOperations) {
  using K = AddressingKind;
  using O = AccumulatorOp;
  CheckAll({
      {"add n", Z, [] { EmitAccumulatorOp(O::kAdd, K::kImmediate), EmitCodeByte(1); }, {"add   a,01"}},
      {"sub l", R, [] { EmitAccumulatorOp(O::kSub, K::kRegister); }, {"sub   l"}},
      {"and (hl)", Z, [] { EmitAccumulatorOp(O::kAnd, K::kIndirectHL); }, {"and   (hl)"}},
      {"xor (ix+d)", Z, [] { EmitAccumulatorOp(O::kXor, K::kFrame), EmitCodeByte(2); }, {"xor   (ix+2)"}},
      {"srl (hl)", Z, [] { EmitAccumulatorOp(O::kSrl, K::kIndirectHL); }, {"srl   (hl)"}},
      {"direct", Z, [] { EmitAccumulatorOp(O::kAdd, K::kDirect); }, {}, {kMsgAccumulatorKind}},
      {"sla n", Z, [] { EmitAccumulatorOp(O::kSla, K::kImmediate); }, {}, {kMsgNoAccumulatorForm}},
  });
}

TEST_F(InstructionsTest, RegisterSetsByType) {
  struct Case {
    TypeCode type;
    bool charInHl;
    std::vector<Reg> pairs;
    uint16_t total;
  } cases[] = {
      {BasicType::kChar, false, {Reg::A}, 1},          {BasicType::kChar, true, {Reg::HL}, 2},
      {BasicType::kInt, false, {Reg::HL}, 2},          {BasicType::kUnsigned, false, {Reg::HL}, 2},
      {BasicType::kLong, false, {Reg::DE, Reg::BC}, 4}, {BasicType::kFloat, false, {Reg::DE, Reg::BC}, 4},
      {BasicType::kVoid, false, {Reg::BC}, 2},
  };
  for (const Case &c : cases) {
    PrimaryRegister set;
    set.charInHl = c.charInHl;
    set.SetForType(c.type, Reg::BC);
    std::vector<Reg> pairs;
    for (int16_t i = 0; i < set.count; ++i)
      pairs.push_back(set.entries[size_t(i)].pair);
    EXPECT_EQ(pairs, c.pairs) << int(c.type.Raw());
    EXPECT_EQ(set.totalSize, c.total) << int(c.type.Raw());
  }
  PrimaryRegister fixed;
  fixed.SetForType(BasicType::kInt, Reg::HL);
  fixed.fixed = true;
  // With fixed set, the second SetForType keeps the single HL entry from the first even for a
  // long, and reports nothing.
  fixed.SetForType(BasicType::kLong, Reg::HL);
  EXPECT_EQ(fixed.count, 1);
  EXPECT_TRUE(fixed.Holds(Reg::HL));
  EXPECT_EQ(fixed.entries[0].high, Reg::H);
  EXPECT_EQ(fixed.entries[0].low, Reg::L);
  EXPECT_TRUE(reported.Empty());
  PrimaryRegister none;
  // A raw type code that has no register set reports a message.
  none.SetForType(TypeCode::FromRaw(6), Reg::HL);
  EXPECT_EQ(reported.Messages(), std::vector<unsigned>{kMsgNoRegisterForType});
}

} // namespace
} // namespace tsw

namespace tsw {
namespace {

// Indexed by register number up to HL, so the order must match Reg's.
const char *const kRegisterNames[] = {"b", "c", "d", "e", "h", "l", "a", "bc", "de", "hl"};

// Every cell of the load and store tables, on both processors: it emits an
// instruction that decodes cleanly and moves the register it was asked
// for, or it emits nothing and says why.
TEST_F(InstructionsTest, EveryTableCellMovesItsRegisterOrSaysWhy) {
  using K = AddressingKind;
  for (TargetCpu cpu : {Z, R}) {
    for (unsigned r = 0; r <= RegIndex(Reg::HL); ++r) {
      // Every register up to HL times every addressing kind up to kNotEncodable, for both load and
      // store.
      for (unsigned k = 0; k <= unsigned(K::kNotEncodable); ++k) {
        for (bool load : {true, false}) {
          const K kind = K(k);
          const std::string name = kRegisterNames[r];
          SCOPED_TRACE(fmt::format("{} {} {} kind {}", cpu == Z ? "Z180" : "Corvid", load ? "load" : "store", name, k));
          reported.Clear();
          SetCpu(cpu);
          const uint16_t start = Here().logical;
          if (load)
            EmitLoadRegister(Reg(r), kind);
          else
            EmitStoreRegister(Reg(r), kind);
          // Any report means the cell refused. In that case no operand is written, the bytes must
          // be empty and the first message must be one of the two reasons.
          const bool emitted = reported.Empty();
          if (emitted)
            Operand(kind);
          // The step and finish templates are emitted even after a refusal, so empty bytes also
          // show that no step was left pending.
          EmitCodeSequence(StepTemplate());
          EmitCodeSequence(FinishTemplate());
          const std::vector<uint8_t> bytes = Emitted();
          if (!emitted) {
            EXPECT_TRUE(bytes.empty());
            const unsigned why = reported.Records()[0].message;
            EXPECT_TRUE(why == kMsgKindNotEncodable || why == (load ? kMsgNoLoadForm : kMsgNoStoreForm)) << why;
            continue;
          }
          const std::vector<std::string> lines = testing::DecodeAll(cpu, bytes, start);
          ASSERT_FALSE(lines.empty());
          for (const std::string &line : lines)
            EXPECT_EQ(line.find("???"), std::string::npos) << testing::HexBytes(bytes);
          const std::string first = lines.front();
          if (load) {
            // On the Corvid, a stack load of a register other than HL goes through HL first.
            const bool throughHl = cpu == R && kind == K::kStack && first == "ld    hl,(sp+4)";
            EXPECT_TRUE(first.rfind("ld    " + name + ",", 0) == 0 || throughHl) << first;
          } else {
            // The instruction checked is the last one, or the one before a trailing inc hl step.
            const std::string &last = lines[lines.size() > 1 && lines.back() == "inc   hl" ? lines.size() - 2 : lines.size() - 1];
            // A store that passes through A starts with ld a,<reg> and ends with ,a.
            const bool viaA = first == "ld    a," + name && last.ends_with(",a");
            EXPECT_TRUE(last.ends_with("," + name) || viaA) << last;
          }
        }
      }
    }
  }
}

} // namespace
} // namespace tsw

namespace tsw {
namespace {

// A new compile must not inherit a stack offset, a pending step or a stub
// request of the one before: the compiler's reset clears them.
TEST_F(InstructionsTest, TheCompilersResetForgetsTheEmissionState) {
  SetCpu(Z);
  // Each step leaves state behind: a pending step from the indirect-HL load, a -2 stack offset
  // from the push, valid flags and a queued stub.
  EmitLoadRegister(Reg::A, AddressingKind::kIndirectHL);
  EmitPushPair(Reg::HL);
  Emission().flagsValid = true;
  // A default symbol is enough, since only its pointer is queued and the reset must drop it.
  SymbolRecord far;
  StubStack().push_back(&far);
  Emitted();
  ResetCompiler();
  EXPECT_EQ(Emission().stackOffset, 0);
  EXPECT_FALSE(Emission().flagsValid);
  EXPECT_TRUE(IsEmptyTemplate(StepTemplate()));
  EXPECT_EQ(LastLoadedRegister(), Reg::None);
  EXPECT_TRUE(StubStack().empty());
}

} // namespace
} // namespace tsw
