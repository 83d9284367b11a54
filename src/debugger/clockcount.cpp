#include "debugger/clockcount.h"

#include <array>
#include <charconv>

namespace tsw {
namespace {

constexpr uint8_t kAltd = 0x76;
constexpr uint8_t kIoi = 0xD3;
constexpr uint8_t kIoe = 0xDB;
constexpr uint8_t kPrefixCb = 0xCB;
constexpr uint8_t kPrefixIx = 0xDD;
constexpr uint8_t kPrefixEd = 0xED;
constexpr uint8_t kPrefixIy = 0xFD;
constexpr uint8_t kEdLdir = 0xB0;
constexpr uint8_t kEdLddr = 0xB8;
constexpr uint8_t kExSpHl = 0xE3;
constexpr int16_t kClocksIndexedBitTest = 10;
constexpr int16_t kClocksAltdExSpHl = 4;
constexpr uint16_t kClocksAltdOrIoe = 2;
constexpr uint16_t kClocksIoiMatched = 1;
constexpr uint16_t kClocksIoiOther = 2;
constexpr size_t kByteColumn = 8;
constexpr size_t kShownBytes = 4;

using ClockTable = std::array<uint8_t, 256>;

// The tables serve both processors. Where both have an instruction of one
// opcode, or the Corvid gave the opcode an instruction of its own, the count
// is the Corvid's; rows only the Z180 has take the Z180's count. A row that
// is no instruction of either stays 0, which the pane shows as unknown.
struct ClockRow {
  uint8_t first;
  uint8_t step;
  uint8_t count;
  uint8_t clocks;
};

// Runs at compile time: a row of several opcodes without a step does not
// compile.
constexpr void Fill(ClockTable &t, std::initializer_list<ClockRow> rows) {
  for (const ClockRow &r : rows) {
    if (r.count > 1 && r.step == 0)
      throw "a row of several opcodes needs a step";
    for (int i = 0; i < r.count; ++i)
      t[uint8_t(r.first + i * r.step)] = r.clocks;
  }
}

// The eight register operands of an opcode column, (hl) the seventh.
constexpr uint8_t kHlOperand = 6;
constexpr bool NamesHl(int op) { return (op & 7) == kHlOperand; }

constexpr ClockTable MainClocks() {
  ClockTable t{};
  Fill(t, {
              {0x00, 0, 1, 2},    // nop
              {0x01, 0x10, 4, 6}, // ld ss,nn
              {0x02, 0x10, 2, 7}, // ld (bc),a  ld (de),a
              {0x03, 0x08, 8, 2}, // inc ss  dec ss
              {0x04, 0x08, 8, 2}, // inc r
              {0x05, 0x08, 8, 2}, // dec r
              {0x06, 0x08, 8, 4}, // ld r,n
              {0x07, 0x08, 4, 2}, // rlca rrca rla rra
              {0x08, 0, 1, 2},    // ex af,af'
              {0x09, 0x10, 4, 2}, // add hl,ss
              {0x0A, 0x10, 2, 6}, // ld a,(bc)  ld a,(de)
              {0x10, 0, 1, 5},    // djnz
              {0x18, 0x08, 5, 5}, // jr  jr cc
              {0x22, 0, 1, 13},   // ld (nn),hl
              {0x27, 0, 1, 4},    // add sp,d (the Z180's daa takes as long)
              {0x2A, 0, 1, 11},   // ld hl,(nn)
              {0x2F, 0x08, 2, 2}, // cpl scf
              {0x32, 0, 1, 10},   // ld (nn),a
              {0x34, 1, 2, 8},    // inc (hl)  dec (hl)
              {0x36, 0, 1, 7},    // ld (hl),n
              {0x3A, 0, 1, 9},    // ld a,(nn)
              {0x3F, 0, 1, 2},    // ccf
          });
  for (int op = 0x40; op < 0xC0; ++op) {
    const bool readsHl = NamesHl(op), writesHl = op >= 0x70 && op < 0x78;
    t[op] = writesHl ? 6 : readsHl ? 5 : 2; // ld r,r'  the accumulator operations
  }
  t[0x76] = 2; // altd
  Fill(t, {
              {0xC0, 0x08, 8, kClocksConditionalReturn},
              {0xC1, 0x10, 4, 7},  // pop qq
              {0xC2, 0x08, 8, 7},  // jp cc,nn
              {0xC3, 0, 1, 7},     // jp nn
              {0xC4, 0, 1, 9},     // ld hl,(sp+n)
              {0xC5, 0x10, 4, 10}, // push qq
              {0xC6, 0x08, 8, 4},  // the accumulator operations on n
              {0xC7, 0, 1, 10},    // ljp
              {0xC9, 0, 1, 8},     // ret
              {0xCC, 0x10, 4, 2},  // bool hl  and hl,de  or hl,de  rr hl
              {0xCD, 0, 1, 12},    // call
              {0xCF, 0, 1, 19},    // lcall
              {0xD4, 0x20, 2, 11}, // ld (sp+n),hl  ld (ix+d),hl
              {0xD7, 0x08, 2, 8},  // rst 10h  rst 18h
              {0xD9, 0, 1, 2},     // exx
              {0xE3, 0, 1, 2},     // ex de',hl
              {0xE4, 0, 1, 9},     // ld hl,(ix+d)
              {0xE7, 0x08, 2, 8},  // rst 20h  rst 28h
              {0xE9, 0, 1, 4},     // jp (hl)
              {0xEB, 0, 1, 2},     // ex de,hl
              {0xF3, 0x08, 2, 2},  // rl de  rr de
              {0xF7, 0, 1, 12},    // mul
              {0xF9, 0, 1, 2},     // ld sp,hl
              {0xFF, 0, 1, 8},     // rst 38h
          });
  return t;
}

constexpr ClockTable CbClocks() {
  ClockTable t{};
  for (int op = 0; op < 256; ++op) {
    const bool bitTest = op >= 0x40 && op < 0x80;
    t[op] = NamesHl(op) ? (bitTest ? 7 : 10) : 4;
  }
  Fill(t, {{0x30, 1, 8, 0}}); // no instruction
  return t;
}

// DD and FD: the same instructions on ix and iy.
constexpr ClockTable IndexClocks() {
  ClockTable t{};
  Fill(t, {
              {0x09, 0x10, 4, 4}, // add ix,ss
              {0x21, 0, 1, 8},    // ld ix,nn
              {0x22, 0, 1, 15},   // ld (nn),ix
              {0x23, 0x08, 2, 4}, // inc ix  dec ix
              {0x2A, 0, 1, 13},   // ld ix,(nn)
              {0x34, 1, 2, 12},   // inc (ix+d)  dec (ix+d)
              {0x36, 0, 1, 11},   // ld (ix+d),n
              {0x46, 0x08, 8, 9}, // ld r,(ix+d)
              {0x64, 0, 1, 12},   // ldp (ix),hl
              {0x65, 0, 1, 15},   // ldp (nn),ix
              {0x6C, 0, 1, 10},   // ldp hl,(ix)
              {0x6D, 0, 1, 13},   // ldp ix,(nn)
              {0x70, 1, 8, 10},   // ld (ix+d),r
              {0x7C, 1, 2, 4},    // ld hl,ix  ld ix,hl
              {0x86, 0x08, 8, 9}, // the accumulator operations on (ix+d)
              {0xC4, 0, 1, 11},   // ld ix,(sp+n)
              {0xCB, 0, 1, 13},   // the rotations and bit changes on (ix+d)
              {0xCC, 0x10, 4, 4}, // bool ix  and ix,de  or ix,de  rr ix
              {0xD4, 0, 1, 13},   // ld (sp+n),ix
              {0xE1, 0, 1, 9},    // pop ix
              {0xE3, 0, 1, 15},   // ex (sp),ix
              {0xE4, 0, 1, 11},   // ld hl,(ix+d) on the other index
              {0xE5, 0, 1, 12},   // push ix
              {0xE9, 0, 1, 6},    // jp (ix)
              {0xF4, 0, 1, 13},   // ld (ix+d),hl on the other index
              {0xF9, 0, 1, 4},    // ld sp,ix
          });
  t[0x76] = 0; // where the two ld columns cross, no instruction
  return t;
}

constexpr ClockTable EdClocks() {
  ClockTable t{};
  Fill(t, {
              // The Z180's own.
              {0x00, 0x08, 8, 12}, // in0 r,(n)
              {0x01, 0x08, 8, 13}, // out0 (n),r
              {0x04, 0x08, 8, 7},  // tst r
              {0x34, 0, 1, 10},    // tst (hl)
              {0x40, 0x08, 8, 9},  // in r,(c)
              {0x79, 0, 1, 10},    // out (c),a (the rest of the column is the Corvid's)
              {0x4C, 0x10, 4, 17}, // mlt ss
              {0x6F, 0, 1, 16},    // rld
              {0x74, 0, 1, 12},    // tstio n
              {0x83, 0x08, 2, 14}, // otim  otdm
              {0x93, 0x08, 2, 16}, // otimr  otdmr
              {0xA1, 0x08, 2, 12}, // cpi  cpd
              {0xA2, 1, 2, 12},    // ini  outi
              {0xAA, 1, 2, 12},    // ind  outd
              {0xB1, 1, 3, 14},    // cpir  inir  otir
              {0xB9, 1, 3, 14},    // cpdr  indr  otdr
                                   // Both processors', or the Corvid's.
              {0x41, 0x08, 6, 4},  // ld bc',de  ld bc',bc  ... ld hl',bc
              {0x42, 0x08, 8, 4},  // sbc hl,ss  adc hl,ss
              {0x43, 0x10, 4, 15}, // ld (nn),ss
              {0x4B, 0x10, 4, 13}, // ld ss,(nn)
              {0x44, 0, 1, 4},     // neg
              {0x45, 0, 1, 13},    // lret
              {0x46, 0x08, 4, 4},  // ipset
              {0x47, 0x08, 4, 4},  // ld eir,a  ld iir,a  ld a,eir  ld a,iir
              {0x4D, 0, 1, 12},    // reti
              {0x54, 0, 1, 15},    // ex (sp),hl
              {0x5D, 0, 1, 4},     // ipres
              {0x64, 0, 1, 12},    // ldp (hl),hl
              {0x65, 0, 1, 15},    // ldp (nn),hl
              {0x6C, 0, 1, 10},    // ldp hl,(hl)
              {0x6D, 0, 1, 13},    // ldp hl,(nn)
              {0x67, 0x10, 2, 4},  // ld xpc,a  ld a,xpc
              {0x76, 0, 1, 9},     // push ip
              {0x7E, 0, 1, 7},     // pop ip
              {0xA0, 0x08, 2, 10}, // ldi  ldd
          });
  Fill(t, {{0x31, 0, 1, 0}, {0x70, 0, 1, 0}}); // no instruction in either column
  return t;
}

constexpr ClockTable kMain = MainClocks();
constexpr ClockTable kCb = CbClocks();
constexpr ClockTable kDd = IndexClocks();
constexpr ClockTable kFd = IndexClocks();
constexpr ClockTable kEd = EdClocks();

struct PrefixPattern {
  uint32_t mustHave;
  uint32_t mustNotHave;
};
constexpr PrefixPattern kIoiPatterns[] = {
    {0x30000000, 0xC8000000}, {0xDD300000, 0x02C00000}, {0x02000000, 0x0D000000}, {0x70000000, 0x88000000},
    {0xDD700000, 0x02880000}, {0xF4000000, 0x0B000000}, {0x22000000, 0xCD000000}, {0xDD220000, 0x02DD0000},
    {0xED430000, 0x128C0000}, {0xED800000, 0x12470000}, {0xDDCB0000, 0x02340040}, {0xCB000000, 0x00400000},
};

// The bytes shown in the byte columns; blanks and bytes not shown read as 0.
std::array<uint8_t, kShownBytes> ShownBytes(std::string_view line) {
  std::array<uint8_t, kShownBytes> bytes{};
  for (size_t i = 0; i < kShownBytes; ++i) {
    size_t at = kByteColumn + 2 * i;
    if (at + 2 > line.size())
      break;
    unsigned value = 0;
    auto [end, error] = std::from_chars(line.data() + at, line.data() + at + 2, value, 16);
    if (error == std::errc() && end == line.data() + at + 2)
      bytes[i] = uint8_t(value);
  }
  return bytes;
}

bool IsCorvidPrefix(uint8_t b) { return b == kAltd || b == kIoi || b == kIoe; }

} // namespace

uint16_t PrefixClockCount(uint8_t first, uint32_t following) {
  switch (first) {
  case kAltd:
  case kIoe: return kClocksAltdOrIoe;
  case kIoi:
    for (const PrefixPattern &p : kIoiPatterns)
      if ((following & p.mustHave) == p.mustHave && (following & p.mustNotHave) == 0)
        return kClocksIoiMatched;
    return kClocksIoiOther;
  default: return 0;
  }
}

int16_t LineClockCount(std::string_view line) {
  std::array<uint8_t, kShownBytes> shown = ShownBytes(line);
  size_t at = IsCorvidPrefix(shown[0]) ? 1 : 0;
  auto byteAt = [&](size_t i) -> uint8_t { return at + i < kShownBytes ? shown[at + i] : 0; };
  uint8_t o = byteAt(0), b1 = byteAt(1), b3 = byteAt(3);
  uint32_t following = uint32_t(o) << 24 | uint32_t(b1) << 16 | uint32_t(byteAt(2)) << 8 | b3;

  int16_t n = kMain[o];
  int16_t extra = int16_t(PrefixClockCount(shown[0], following));
  if (n == 0 || o == kAltd) {
    if (o == kPrefixIx || o == kPrefixIy) {
      uint8_t bitTestDigit = b3 >> 4;
      if (b1 == kPrefixCb && bitTestDigit >= 4 && bitTestDigit <= 7)
        n = kClocksIndexedBitTest;
      else
        n = o == kPrefixIx ? kDd[b1] : kFd[b1];
    } else if (o == kPrefixCb) {
      n = kCb[b1];
    } else if (o == kPrefixEd) {
      n = b1 == kEdLdir || b1 == kEdLddr ? kClocksBlockMove : kEd[b1];
    } else if (o == kAltd && b1 == kExSpHl) {
      n = kClocksAltdExSpHl;
    }
  }
  return int16_t(n + extra);
}

} // namespace tsw
