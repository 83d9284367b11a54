/*
 * Runs host bytes one at a time through four states: idle, a six-byte header, a write frame's
 * data, and its sum byte. In the idle state one-byte queries are answered at once, and 0xA1 or
 * 0xA2 starts a header. StartFrame checks the header's sum, then either answers a read frame whole
 * or moves a write frame on to its data. Fault counters are used up one per event, and the public
 * counters record what was taken.
 */
#include "simboard/kernel_frames.h"

namespace tsw::simboard {

namespace {
constexpr uint8_t kAck = 0x06, kNak = 0x15, kStray = 0x41;

// The 8-bit wrapping sum of the first `count` bytes: 0xFF and 0x02 give 0x01.
uint8_t Sum(const std::vector<uint8_t> &bytes, size_t count) {
  uint8_t s = 0;
  for (size_t i = 0; i < count; ++i)
    s = uint8_t(s + bytes[i]);
  return s;
}

uint32_t PhysicalOf(uint32_t packed, unsigned i) {
  return Addr24ToPhysical(Addr24Add(Addr24FromLong(packed), int32_t(i))) & (KernelFrames::kMemorySize - 1);
}
} // namespace

void KernelFrames::Poke(uint32_t physical, const std::vector<uint8_t> &bytes) {
  for (uint8_t b : bytes)
    memory[physical++ & (kMemorySize - 1)] = b;
}

void KernelFrames::Ack(std::vector<uint8_t> &out) {
  // With strayForAck 2 the next two ACKs go out as 0x41, then real ACKs resume.
  if (strayForAck) {
    --strayForAck;
    out.push_back(kStray);
    return;
  }
  out.push_back(kAck);
}

void KernelFrames::StartFrame(std::vector<uint8_t> &out) {
  ++headers;
  // The sixth header byte must be the sum of the first five; a good header is still refused while
  // nakHeaders lasts, and either way the frame is dropped.
  if (Sum(header_, 5) != header_[5] || nakHeaders) {
    if (nakHeaders)
      --nakHeaders;
    out.push_back(kNak);
    state_ = State::Idle;
    return;
  }
  takenHeaders.push_back(header_);
  // A count byte of 0 stands for zeroCountMeans bytes, 256 unless set.
  count_ = header_[1] ? header_[1] : zeroCountMeans;
  frameCounts.push_back(count_);
  // Bytes 2 to 4, low first: 00 10 02 give 0x021000.
  uint32_t packed = uint32_t(header_[2] | header_[3] << 8 | header_[4] << 16);
  if (header_[0] == 0xA1) {
    Ack(out);
    data_.clear();
    state_ = State::WriteData;
    return;
  }
  ++readFrames;
  Ack(out);
  std::vector<uint8_t> bytes;
  if (readMemory)
    bytes = readMemory(packed, count_);
  else
    for (unsigned i = 0; i < count_; ++i)
      bytes.push_back(memory[PhysicalOf(packed, i)]);
  uint8_t sum = 0;
  for (uint8_t b : bytes) {
    out.push_back(b);
    sum = uint8_t(sum + b);
  }
  // The wrong sum is the true one plus one, and uses up one bad read frame.
  if (badReadSums) {
    --badReadSums;
    sum = uint8_t(sum + 1);
  }
  out.push_back(sum);
  state_ = State::Idle;
}

void KernelFrames::Feed(uint8_t byte, uint32_t now, std::vector<uint8_t> &out) {
  // Unsigned subtraction keeps the test right when `now` wraps; a frame idle over 100 ms is
  // dropped before this byte, which may then start a new command.
  if (state_ != State::Idle && now - lastByteAt_ > kSilenceDropMs)
    state_ = State::Idle;
  lastByteAt_ = now;
  // A silent kernel still drops stale frames and notes the time, but takes and answers nothing.
  if (silent)
    return;
  switch (state_) {
  case State::Idle:
    switch (byte) {
    case 0xA0: {
      ++queries;
      const uint8_t now = statusSource ? statusSource() : status;
      out.push_back(now);
      // 0x80 gives 80 7F, or 80 80 without the complement.
      out.push_back(statusNoComplement ? now : uint8_t(~now));
      return;
    }
    case 0xA3:
      ++queries;
      out.push_back(ramSize);
      out.push_back(uint8_t(~ramSize));
      return;
    case 0xA4:
      ++queries;
      out.push_back(uint8_t(flashId));
      out.push_back(uint8_t(flashId >> 8));
      // 0x01B0 gives B0 01 4E: the last byte is the complement of the two bytes' sum.
      out.push_back(uint8_t(~(uint8_t(flashId) + uint8_t(flashId >> 8))));
      return;
    case 0xA5:
      ++queries;
      out.push_back(uint8_t(boardType));
      out.push_back(uint8_t(boardType >> 8));
      // A plain sum, not its complement: 0x1234 gives 34 12 46.
      out.push_back(uint8_t(uint8_t(boardType) + uint8_t(boardType >> 8)));
      return;
    case 0xA1:
    case 0xA2:
      header_.assign(1, byte);
      state_ = State::Header;
      return;
    default: return; // noise between commands
    }
  case State::Header:
    header_.push_back(byte);
    if (header_.size() == 6)
      StartFrame(out);
    return;
  case State::WriteData:
    data_.push_back(byte);
    if (data_.size() == count_)
      state_ = State::WriteSum;
    return;
  case State::WriteSum: {
    state_ = State::Idle;
    // A bad sum leaves memory untouched, and its NAK is never turned into a stray byte.
    if (Sum(data_, data_.size()) != byte) {
      lastDataAnswer = kNak;
      out.push_back(kNak);
      return;
    }
    uint32_t packed = uint32_t(header_[2] | header_[3] << 8 | header_[4] << 16);
    if (writeMemory)
      writeMemory(packed, data_);
    else
      for (unsigned i = 0; i < count_; ++i)
        memory[PhysicalOf(packed, i)] = data_[i];
    ++writeFrames;
    lastDataAnswer = kAck;
    Ack(out);
    // Told only once memory holds the bytes, with the first byte's physical address.
    if (onWrite)
      onWrite(PhysicalOf(packed, 0), count_);
    return;
  }
  }
}

} // namespace tsw::simboard
