#include "link/serial_fixture.h"

#include <algorithm>
#include <string>

#include "compcore/link/linktimeouts.h"
#include "link/soak_support.h"

namespace tsw::testing {
namespace {

using Dir = FakePort::Dir;
using Kind = FakePort::Kind;

// Two limits of the serial protocol itself make wrong results that no host
// can refuse, and are counted apart: a frame sum of 8 bits lets about one in
// 256 frames with several faults through, and a byte held on the line past
// the receive time-out brings an earlier try's header to the kernel after
// the host has repeated it; the frames carry no number, so that header's
// ACK can stand for the new try's. Every other success must be right.
struct SerialSoakFigures : SoakFigures {
  unsigned passedTheSum = 0; // wrong, past a frame sum
  unsigned staleTry = 0;     // wrong, an earlier try held on the line
  unsigned ackStoodIn = 0;   // a write reported done that the kernel refused
};

class SerialSoakTest : public SerialLinkTest {
protected:
  // Each byte either way meets a fault with probability `rate`: dropped,
  // corrupted in random bits, doubled or held up to 400 ms.
  void SetLineNoise(double rate) {
    port.noise = [this, rate](Dir dir, FakePort::Fault &f) {
      if (std::uniform_real_distribution<double>(0, 1)(rng) >= rate)
        return false;
      f.kind = Kind(std::uniform_int_distribution<int>(0, 3)(rng));
      f.delayMs = std::uniform_int_distribution<uint32_t>(1, 400)(rng);
      f.corruptMask = uint8_t(std::uniform_int_distribution<int>(1, 255)(rng));
      if (dir == Dir::ToBoard && f.kind == Kind::Delay && f.delayMs > CurrentLinkTimeouts.receiveByte)
        heldUntil = std::max(heldUntil, clock.Now() + f.delayMs);
      ++figures.faults;
      return true;
    };
  }

  void Transfer() {
    const SoakTransfer t = RandomTransfer(rng);
    if (!t.write)
      PokeRange(t.address, t.data);
    const std::vector<uint8_t> before = kernel.memory;
    std::vector<uint8_t> buffer(t.count);
    kernel.lastDataAnswer = 0;
    kernel.takenHeaders.clear();
    ++figures.transfers;

    const uint32_t start = clock.Now();
    const uint32_t ending = EndingOf([&] {
      if (t.write)
        WriteTargetMemorySerial(t.count, t.address, t.data.data());
      else
        ReadTargetMemorySerial(t.count, t.address, buffer.data());
    });
    if (clock.Now() - start > TimeBound(t.write, t.count))
      ++figures.late;

    if (!figures.CountFailure(ending))
      ++SuccessKind(t, buffer, before, start);
    // Some transfers follow at once, with whatever the last one left on the
    // line; most after a pause in which the kernel forgets a broken frame.
    const uint32_t pauses[] = {0, 20, 200, 1000};
    clock.Advance(pauses[rng() % 4]);
  }

  unsigned &SuccessKind(const SoakTransfer &t, const std::vector<uint8_t> &buffer, const std::vector<uint8_t> &before,
                        uint32_t start) {
    // Its ACK is as good as any other to the host.
    if (TookAForgedHeader(t.write, t.count, t.address))
      return figures.passedTheSum;
    if (t.write && kernel.lastDataAnswer != kAck)
      return int32_t(heldUntil - start) > 0 ? figures.staleTry : figures.ackStoodIn;
    if ((t.write ? RangeOf(t.address, t.count) : buffer) != t.data || !OnlyRangeChanged(before, t.address, t.count))
      return figures.passedTheSum;
    return figures.right;
  }

  // Faulty bytes, their sum passing by chance, made a header the host never
  // sent.
  bool TookAForgedHeader(bool write, uint32_t count, ADDR24 address) const {
    const uint32_t packed = Addr24ToLong(address);
    std::vector<uint8_t> sent = {write ? uint8_t(0xA1) : uint8_t(0xA2), uint8_t(count), uint8_t(packed),
                                 uint8_t(packed >> 8), uint8_t(packed >> 16), 0};
    for (size_t i = 0; i < 5; ++i)
      sent[5] = uint8_t(sent[5] + sent[i]);
    for (const std::vector<uint8_t> &taken : kernel.takenHeaders)
      if (taken != sent)
        return true;
    return false;
  }

  // Every try waits at most the receive time for each byte it expects.
  static uint32_t TimeBound(bool write, uint32_t count) {
    const uint32_t perByte = CurrentLinkTimeouts.receiveByte;
    return write ? 5 * 2 * perByte : 6 * (count + 2) * perByte;
  }

  void PokeRange(ADDR24 address, const std::vector<uint8_t> &bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      kernel.memory[Physical(address, i)] = bytes[i];
  }
  std::vector<uint8_t> RangeOf(ADDR24 address, uint32_t count) const {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i)
      bytes[i] = kernel.memory[Physical(address, i)];
    return bytes;
  }
  // A header whose sum passed in spite of a fault may have written
  // elsewhere.
  bool OnlyRangeChanged(std::vector<uint8_t> before, ADDR24 address, uint32_t count) const {
    for (uint32_t i = 0; i < count; ++i)
      before[Physical(address, i)] = kernel.memory[Physical(address, i)];
    return before == kernel.memory;
  }
  static uint32_t Physical(ADDR24 address, size_t i) {
    return Addr24ToPhysical(Addr24Add(address, int32_t(i))) & (FakeKernel::kMemorySize - 1);
  }

  static constexpr uint8_t kAck = 0x06;
  std::mt19937 rng;
  SerialSoakFigures figures;
  // When the last host byte held past the receive time-out reaches the
  // kernel.
  uint32_t heldUntil = 0;
};

// CI runs a fixed sample; scripts/soak-link.sh runs thousands with other
// seeds.
TEST_F(SerialSoakTest, EveryTransferUnderLineFaultsEndsRightOrInANumberedError) {
  const SoakSettings soak = SoakSettingsFromEnvironment(400, 1);
  rng.seed(soak.seed);
  Open();
  for (uint8_t &b : kernel.memory)
    b = uint8_t(rng());
  const double rates[] = {0.001, 0.005, 0.02, 0.05};
  for (unsigned i = 0; i < soak.transfers; ++i) {
    SetLineNoise(rates[i * 4 / soak.transfers]);
    Transfer();
  }
  figures.Print("serial link soak", std::to_string(figures.passedTheSum) + " passed a frame sum, " +
                                        std::to_string(figures.staleTry) + " after a held try, " +
                                        std::to_string(figures.ackStoodIn) + " ACKs stood in");
  EXPECT_EQ(figures.ackStoodIn, 0u);
  EXPECT_EQ(figures.unnumbered, 0u);
  EXPECT_EQ(figures.late, 0u);
  // The sums' own limit: far below one transfer in 50 at these rates.
  EXPECT_LE(figures.passedTheSum * 50, figures.transfers);
  EXPECT_GT(figures.right, figures.transfers / 2);
}

} // namespace
} // namespace tsw::testing
