/*
 * Checks the work done after a function body: EmitPendingStubsAndStrings placing far-call stubs
 * and the function's string pool, and the PutValue and PutAddress family writing values into a
 * byte sink. SetUp routes codegen upcalls to the codegen layer and points the constant cache at
 * the code cache, so constant bytes land in the same image the writer collects. Image flushes root
 * code and folds the writer's runs into an address-to-byte map, and From reads a window of that
 * map. A test calls Image once per emission, because Image clears the runs it has read.
 */
#include "compcore/codegen_fixture.h"

#include "compcore/cc_gen/byte_sinks.h"
#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/codegen_layer.h"
#include "compcore/cc_gen/function_tail.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_gen/value_queries.h"

#include <map>

namespace tsw::testing {
namespace {

using enum BasicType;

class FunctionTailTest : public CodegenTest {
protected:
  // The base setup runs first, then the fixture's upcalls are reset before the codegen layer's
  // upcalls are installed, so recorded state from an earlier test does not leak into this one.
  void SetUp() override {
    CodegenTest::SetUp();
    upcalls.reset();
    SetCodegenUpcalls(&CodegenLayerUpcalls());
    // Constants go with the code here.
    Caches().currentConstant = Caches().currentCode;
  }
  // Flush comes first so bytes still buffered in the root code cache reach the writer's runs. Each
  // byte is keyed by its run's logical address plus its index, cut to 16 bits, so a later run
  // overwrites an earlier one at the same address.
  std::map<uint16_t, uint8_t> Image() {
    Caches().rootCode->Flush();
    std::map<uint16_t, uint8_t> image;
    for (const testing::Run &run : writer.runs)
      for (size_t i = 0; i < run.bytes.size(); ++i)
        image[uint16_t(run.address.logical + i)] = run.bytes[i];
    // Clearing the runs makes each call return only what was written since the last call.
    writer.runs.clear();
    return image;
  }
  // Reads count bytes upward from at, wrapping at 16 bits (0xFFFF + 1 reads 0x0000). An unwritten
  // byte reads as 0, so a written zero and a gap look the same here.
  static std::vector<uint8_t> From(const std::map<uint16_t, uint8_t> &image, uint16_t at, size_t count) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
      const auto byte = image.find(uint16_t(at + i));
      bytes.push_back(byte == image.end() ? 0 : byte->second);
    }
    return bytes;
  }
};

// Logical root-code address given to the far function as its secondAddress; the stub is read back
// from here.
constexpr uint16_t kStubAt = 0x1800;

// A function in extended memory called without a bouncer gets its stub in
// root code on the Corvid; the Z180 has no such stub.
TEST_F(FunctionTailTest, FarCallStubsAreCorvidOnly) {
  // Both processors get identical setup, so only the processor choice explains the different
  // outcome.
  for (const TargetCpu cpu : {TargetCpu::Corvid, TargetCpu::Z180}) {
    SCOPED_TRACE(cpu == TargetCpu::Corvid ? "corvid" : "z180");
    SelectTargetCpu(cpu);
    // With noBouncers set, the far function must be reached without a bouncer, which is the case
    // this test covers.
    CodeGenSetup().noBouncers = true;
    ResetFixupTables(kResetFinal);
    SymbolRecord *function = AddSymbol(cpu == TargetCpu::Corvid ? "farfn" : "farz", AddLevel(kLevelNone, kLevelFunction),
                                       kInt, 1, kKindGlobal);
    // The body sits at 12:E100 in extended memory, and secondAddress names the root-code address
    // where its stub should go.
    function->address = Addr24ToLong(MakeAddr24(0x12, 0xE100));
    function->secondAddress = Addr24ToLong(MakeAddr24(0, kStubAt));
    // Queuing the symbol on the stub stack is what EmitPendingStubsAndStrings drains; it must be
    // empty afterwards on both processors.
    StubStack().push_back(function);
    const ADDR24 before = Here();
    EmitPendingStubsAndStrings();
    EXPECT_TRUE(StubStack().empty());
    // The stub is written at secondAddress rather than at the emit point, so Here must not move.
    EXPECT_EQ(Here().logical, before.logical);
    const std::map<uint16_t, uint8_t> image = Image();
    if (cpu == TargetCpu::Corvid) {
      // The expected stub takes the return address off into DE. It leaves one stack byte holding
      // XPC, because push hl followed by inc sp drops L. It then puts the return address back on
      // top and long-jumps to the body at 12:E100. Eleven bytes cover the seven instructions.
      EXPECT_TRUE(DecodesAs(TargetCpu::Corvid, From(image, kStubAt, 11),
                            {"pop   de", "ld    a,xpc", "ld    h,a", "push  hl", "inc   sp", "push  de",
                             "ljp   12E100"},
                            {}, kStubAt));
      // On the Corvid the function's global label is pointed at the stub, so callers that use the
      // label land on the stub.
      ASSERT_NE(FindGlobalLabel("farfn"), nullptr);
      EXPECT_EQ(FindGlobalLabel("farfn")->value, Addr24ToLong(MakeAddr24(0, kStubAt)));
    } else {
      // On the Z180 nothing is written at the stub address and no global label is made.
      EXPECT_FALSE(image.count(kStubAt));
      EXPECT_EQ(FindGlobalLabel("farz"), nullptr);
    }
  }
}

// The body refers to its literals by label before they are placed; the
// labels are the pool offsets' own and are gone after the function.
TEST_F(FunctionTailTest, StringLiteralsFollowUnderTheirInternalLabels) {
  SelectTargetCpu(TargetCpu::Z180);
  const uint16_t start = Here().logical;
  // Each ld hl,nn gets a zero word and a local-label reference at its operand address, which is
  // Here after the opcode byte; the fixup fills the word once the label is placed.
  for (const char *label : {"AA!", "DA!"}) {
    EmitCodeByte(0x21);
    ReferenceLabel(label, Addr24ToLong(Here()), kFixLocal);
    EmitWord(0);
  }
  // Five pool bytes hold two literals: "ab" with its terminator at offset 0 and "c" at offset 3.
  // The expected loads point at the pool's start right after the six code bytes, and three bytes
  // further on.
  FunctionStringPool() = {{'a', 'b', 0, 'c', 0}, 5};
  // The flag is cleared first so the check below shows that placing the strings sets it.
  InitializedDataEmitted() = false;
  EmitPendingStubsAndStrings();
  const std::map<uint16_t, uint8_t> image = Image();
  EXPECT_TRUE(DecodesAs(TargetCpu::Z180, From(image, start, 6), {"ld    hl,1006", "ld    hl,1009"}));
  EXPECT_EQ(From(image, uint16_t(start + 6), 5), (std::vector<uint8_t>{0x61, 0x62, 0x00, 0x63, 0x00}));
  // The literal's internal label is dropped once the tail has placed it.
  EXPECT_EQ(FindLocalLabel("AA!"), nullptr);
  EXPECT_TRUE(InitializedDataEmitted());
  // The pool is emptied so the next function starts with no strings.
  EXPECT_EQ(FunctionStringPool().count, 0);
  EXPECT_TRUE(reported.Empty());
}

TEST_F(FunctionTailTest, ValuesAndAddressesPutInTheirSizes) {
  SelectTargetCpu(TargetCpu::Z180);
  struct Case {
    const char *what;
    std::function<void()> put;
    std::vector<uint8_t> bytes;
    std::vector<unsigned> messages;
  };
  SymbolRecord *symbol = AddSymbol("datum", kLevelNone, kLong, 0, kKindGlobal);
  symbol->address = Addr24ToLong(MakeAddr24(0, 0x2345));
  // Builds a value from the symbol at 0x2345 with its type and declarator overridden, so the size
  // written depends only on those two.
  const auto typed = [symbol](TypeCode type, uint32_t declarator) {
    ValueRecord value = MakeValueFromSymbol(*symbol);
    value.type = type;
    value.declarator = declarator;
    return value;
  };
  // Values go out low byte first. A size of 3 keeps 78 56 34 and drops the top byte, while a size
  // of 6 writes only four bytes and reports a message. Sized addresses follow the type: char gives
  // 1 byte, a pointer gives 2, and a long gives 4 with the upper two zero. A float gets no bytes
  // and a message.
  const std::vector<Case> cases = {
      {"three bytes", [] { PutValue(ByteSink::kConstantData, 0x12345678, 3); }, {0x78, 0x56, 0x34}, {}},
      {"more than four", [] { PutValue(ByteSink::kCode, 0x12345678, 6); }, {0x78, 0x56, 0x34, 0x12}, {2000}},
      {"address", [&] { PutAddress(ByteSink::kCode, typed(kLong, kLevelNone)); }, {0x45, 0x23}, {}},
      {"char-sized address", [&] { PutSizedAddress(ByteSink::kConstantData, typed(kChar, kLevelNone)); },
       {0x45}, {}},
      {"pointer-sized address", [&] { PutSizedAddress(ByteSink::kConstantData, typed(kLong, kLevelPointer)); },
       {0x45, 0x23}, {}},
      {"long-sized address", [&] { PutSizedAddress(ByteSink::kInitializedData, typed(kLong, kLevelNone)); },
       {0x45, 0x23, 0x00, 0x00}, {}},
      {"float has no address size", [&] { PutSizedAddress(ByteSink::kConstantData, typed(kFloat, kLevelNone)); },
       {}, {623}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Messages are cleared per case so each expected list holds only that case's reports.
    reported.Clear();
    c.put();
    EXPECT_EQ(Emitted(), c.bytes);
    EXPECT_EQ(reported.Messages(), c.messages);
  }
}

} // namespace
} // namespace tsw::testing
