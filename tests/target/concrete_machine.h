#pragma once

// Runs code that no simulator here takes (the Corvid's) with values: each
// instruction is what the debugger's decoder makes of its bytes, carried
// out on the registers and 1 MiB of memory, of which the Corvid's XPC (the
// Z180's CBR) maps the window from E000h and the rest of the logical space is the physical
// one (as the kernel leaves its MMU), so that a routine whose loops
// depend on its operands (the float arithmetic) or on memory it keeps (the
// costatement and cofunction routines) is followed to its end with
// concrete operands. The same machine runs the Z180's build of the same
// source, which the simulator also runs: where both agree with the expected
// values the model of each instruction is borne out.
//
// Flags: S, Z, H, N and C as both processors set them; the overflow flag
// is only set, never tested (a condition on it stops the run, as does any
// instruction this model does not carry out).
#include <fmt/format.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compcore/decode_check.h"
#include "instruction_text.h"
#include "runner/intel_hex.h"

namespace tsw::target::testing {

struct ConcreteRegisters {
  uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
  uint8_t a2 = 0, f2 = 0, b2 = 0, c2 = 0, d2 = 0, e2 = 0, h2 = 0, l2 = 0; // the alternate set
  uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
  bool operator==(const ConcreteRegisters &) const = default;
};

// Why a run stopped.
struct RunEnd {
  // kLoopsOnItself: an instruction that jumps to itself, where a program
  // on the Corvid's kernel ends. kNotModelled: an instruction the
  // processor has that this machine does not carry out; kDoesNotDecode:
  // bytes that are no instruction of the processor.
  enum class Kind : uint8_t { kReachedStop, kLoopsOnItself, kStepLimit, kNotModelled, kDoesNotDecode };
  Kind kind = Kind::kReachedStop;
  size_t steps = 0;
  std::string problem; // the address and instruction that stopped it; kStepLimit: where it was
};

class ConcreteMachine {
public:
  static constexpr uint8_t kSign = 0x80, kZero = 0x40, kHalf = 0x10, kOverflow = 0x04, kSubtract = 0x02,
                           kCarry = 0x01;

  // `image` by physical address.
  ConcreteMachine(TargetCpu cpu, const ImageBytes &image) : cpu_(cpu) {
    for (const auto &[address, byte] : image)
      if (address < memory_.size())
        memory_[address] = byte;
  }

  ConcreteRegisters regs;
  uint8_t xpc = 0;
  // The Corvid's interrupt priority: ipset shifts a level in, ipres shifts
  // it out; push ip and pop ip keep it on the stack, a byte.
  uint8_t ip = 0;

  // Memory by logical address: the Corvid's extended-memory window maps
  // through XPC (0, as on the Z180, maps it onto itself).
  uint8_t Byte(uint16_t address) const { return memory_[Physical(address)]; }
  uint16_t Word(uint16_t address) const { return uint16_t(Byte(address) | Byte(uint16_t(address + 1)) << 8); }
  void SetByte(uint16_t address, uint8_t value) { memory_[Physical(address)] = value; }
  void SetWord(uint16_t address, uint16_t value) {
    SetByte(address, uint8_t(value));
    SetByte(uint16_t(address + 1), uint8_t(value >> 8));
  }
  void Lay(uint16_t address, const std::vector<uint8_t> &bytes) {
    for (uint8_t byte : bytes)
      SetByte(address++, byte);
  }
  void Push(uint16_t value) {
    regs.sp = uint16_t(regs.sp - 2);
    SetWord(regs.sp, value);
  }

  // Runs until PC reaches one of `stops` (after at least one instruction),
  // at most `limit` instructions.
  RunEnd Run(const std::set<uint16_t> &stops, size_t limit) {
    tsw::testing::DecodeEnvironment environment(cpu_);
    RunEnd end;
    while (end.steps < limit) {
      const uint16_t at = regs.pc;
      bool decodes = true;
      std::string problem = Step(decodes);
      ++end.steps;
      if (!problem.empty()) {
        end.kind = decodes ? RunEnd::Kind::kNotModelled : RunEnd::Kind::kDoesNotDecode;
        end.problem = problem;
        return end;
      }
      if (stops.contains(regs.pc))
        return end;
      if (regs.pc == at) {
        end.kind = RunEnd::Kind::kLoopsOnItself;
        return end;
      }
    }
    end.kind = RunEnd::Kind::kStepLimit;
    end.problem = fmt::format("still running at {:04X}", regs.pc);
    return end;
  }

  uint16_t Pair(const std::string &name) const {
    const ConcreteRegisters &r = regs;
    if (name == "af") return uint16_t(r.a << 8 | r.f);
    if (name == "bc") return uint16_t(r.b << 8 | r.c);
    if (name == "de") return uint16_t(r.d << 8 | r.e);
    if (name == "hl") return uint16_t(r.h << 8 | r.l);
    if (name == "af'") return uint16_t(r.a2 << 8 | r.f2);
    if (name == "bc'") return uint16_t(r.b2 << 8 | r.c2);
    if (name == "de'") return uint16_t(r.d2 << 8 | r.e2);
    if (name == "hl'") return uint16_t(r.h2 << 8 | r.l2);
    if (name == "ix") return r.ix;
    if (name == "iy") return r.iy;
    return r.sp;
  }
  void SetPair(const std::string &name, uint16_t value) {
    ConcreteRegisters &r = regs;
    const uint8_t high = uint8_t(value >> 8), low = uint8_t(value);
    if (name == "af") r.a = high, r.f = low;
    else if (name == "bc") r.b = high, r.c = low;
    else if (name == "de") r.d = high, r.e = low;
    else if (name == "hl") r.h = high, r.l = low;
    else if (name == "af'") r.a2 = high, r.f2 = low;
    else if (name == "bc'") r.b2 = high, r.c2 = low;
    else if (name == "de'") r.d2 = high, r.e2 = low;
    else if (name == "hl'") r.h2 = high, r.l2 = low;
    else if (name == "ix") r.ix = value;
    else if (name == "iy") r.iy = value;
    else r.sp = value;
  }

private:
  static constexpr uint32_t kPhysicalSize = 1 << 20;
  static constexpr uint16_t kXpcWindow = 0xE000;
  static constexpr int kPageShift = 12;

  uint32_t Physical(uint16_t address) const {
    return address < kXpcWindow ? address : (address + (uint32_t(xpc) << kPageShift)) % kPhysicalSize;
  }

  static bool IsPair(const std::string &op) {
    static const std::set<std::string> pairs = {"af", "bc", "de", "hl", "ix", "iy", "sp"};
    return pairs.contains(op);
  }
  static bool IsHex(const std::string &text) {
    return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
  }
  static uint16_t Hex(const std::string &text) { return uint16_t(std::stoul(text, nullptr, 16)); }

  uint8_t *Register8(const std::string &name) {
    ConcreteRegisters &r = regs;
    if (name.size() != 1)
      return nullptr;
    switch (name[0]) {
    case 'a': return &r.a;
    case 'b': return &r.b;
    case 'c': return &r.c;
    case 'd': return &r.d;
    case 'e': return &r.e;
    case 'h': return &r.h;
    case 'l': return &r.l;
    default: return nullptr;
    }
  }

  // The address a memory operand names: (hl), (bc), (de), (sp), (ix+d),
  // (iy+d), (hl+d), (sp+n), (nnnn).
  std::optional<uint16_t> Address(const std::string &op) const {
    if (op.size() < 3 || op.front() != '(' || op.back() != ')')
      return std::nullopt;
    const std::string inner = op.substr(1, op.size() - 2);
    if (IsHex(inner) && inner.size() == 4)
      return Hex(inner);
    const std::string base = inner.substr(0, 2);
    if (!IsPair(base) || base == "af")
      return std::nullopt;
    // The decoder writes displacements in decimal with their sign.
    const int displacement = inner.size() > 2 ? std::stoi(inner.substr(2)) : 0;
    return uint16_t(Pair(base) + displacement);
  }

  std::optional<uint8_t> Read8(const std::string &op) {
    if (uint8_t *reg = Register8(op))
      return *reg;
    if (std::optional<uint16_t> at = Address(op))
      return Byte(*at);
    if (IsHex(op) && op.size() <= 2)
      return uint8_t(Hex(op));
    return std::nullopt;
  }
  bool Write8(const std::string &op, uint8_t value) {
    if (uint8_t *reg = Register8(op)) {
      *reg = value;
      return true;
    }
    if (std::optional<uint16_t> at = Address(op)) {
      SetByte(*at, value);
      return true;
    }
    return false;
  }
  std::optional<uint16_t> Read16(const std::string &op) {
    if (IsPair(op))
      return Pair(op);
    if (std::optional<uint16_t> at = Address(op))
      return Word(*at);
    if (IsHex(op))
      return Hex(op);
    return std::nullopt;
  }
  bool Write16(const std::string &op, uint16_t value) {
    if (IsPair(op)) {
      SetPair(op, value);
      return true;
    }
    if (std::optional<uint16_t> at = Address(op)) {
      SetWord(*at, value);
      return true;
    }
    return false;
  }

  void SetFlag(uint8_t flag, bool on) { regs.f = uint8_t(on ? regs.f | flag : regs.f & ~flag); }
  bool Flag(uint8_t flag) const { return (regs.f & flag) != 0; }
  static bool Parity(uint8_t v) { return std::popcount(v) % 2 == 0; }
  void SignZero(uint8_t result) {
    SetFlag(kSign, result & 0x80);
    SetFlag(kZero, result == 0);
  }

  // The accumulator operations and cp.
  void Arithmetic8(const std::string &mnemonic, uint8_t value) {
    const uint8_t a = regs.a;
    const int carryIn = (mnemonic == "adc" || mnemonic == "sbc") && Flag(kCarry) ? 1 : 0;
    if (mnemonic == "add" || mnemonic == "adc") {
      const int sum = a + value + carryIn;
      regs.a = uint8_t(sum);
      SignZero(regs.a);
      SetFlag(kHalf, ((a & 0xF) + (value & 0xF) + carryIn) > 0xF);
      SetFlag(kOverflow, (~(a ^ value) & (a ^ regs.a) & 0x80) != 0);
      SetFlag(kSubtract, false);
      SetFlag(kCarry, sum > 0xFF);
      return;
    }
    if (mnemonic == "sub" || mnemonic == "sbc" || mnemonic == "cp") {
      const int difference = a - value - carryIn;
      const uint8_t result = uint8_t(difference);
      SignZero(result);
      SetFlag(kHalf, ((a & 0xF) - (value & 0xF) - carryIn) < 0);
      SetFlag(kOverflow, ((a ^ value) & (a ^ result) & 0x80) != 0);
      SetFlag(kSubtract, true);
      SetFlag(kCarry, difference < 0);
      if (mnemonic != "cp")
        regs.a = result;
      return;
    }
    regs.a = mnemonic == "and" ? uint8_t(a & value) : mnemonic == "or" ? uint8_t(a | value) : uint8_t(a ^ value);
    SignZero(regs.a);
    SetFlag(kHalf, mnemonic == "and");
    SetFlag(kOverflow, Parity(regs.a));
    SetFlag(kSubtract, false);
    SetFlag(kCarry, false);
  }

  // add, adc and sbc of register pairs; add sp,d.
  std::string Arithmetic16(const std::string &mnemonic, const std::vector<std::string> &ops) {
    const uint16_t left = Pair(ops[0]);
    if (ops[0] == "sp" && !IsPair(ops[1])) {
      regs.sp = uint16_t(regs.sp + int8_t(Hex(ops[1])));
      return {};
    }
    if (!IsPair(ops[1]))
      return "an operand";
    const uint16_t right = Pair(ops[1]);
    const int carryIn = mnemonic != "add" && Flag(kCarry) ? 1 : 0;
    if (mnemonic == "sbc") {
      const int difference = left - right - carryIn;
      const uint16_t result = uint16_t(difference);
      SetPair(ops[0], result);
      SetFlag(kSign, result & 0x8000);
      SetFlag(kZero, result == 0);
      SetFlag(kHalf, ((left & 0xFFF) - (right & 0xFFF) - carryIn) < 0);
      SetFlag(kOverflow, ((left ^ right) & (left ^ result) & 0x8000) != 0);
      SetFlag(kSubtract, true);
      SetFlag(kCarry, difference < 0);
      return {};
    }
    const int sum = left + right + carryIn;
    const uint16_t result = uint16_t(sum);
    SetPair(ops[0], result);
    SetFlag(kHalf, ((left & 0xFFF) + (right & 0xFFF) + carryIn) > 0xFFF);
    SetFlag(kSubtract, false);
    SetFlag(kCarry, sum > 0xFFFF);
    if (mnemonic == "adc") {
      SetFlag(kSign, result & 0x8000);
      SetFlag(kZero, result == 0);
      SetFlag(kOverflow, (~(left ^ right) & (left ^ result) & 0x8000) != 0);
    }
    return {};
  }

  // The shifts and rotates of one byte; the accumulator's own forms touch
  // only the carry (and H and N).
  std::string Rotate(const std::string &mnemonic, const std::string &op) {
    const bool accumulatorForm = op.empty();
    const std::string target = accumulatorForm ? "a" : op;
    std::optional<uint8_t> read = Read8(target);
    if (!read)
      return "an operand";
    const uint8_t v = *read;
    const std::string kind = accumulatorForm ? mnemonic.substr(0, mnemonic.size() - 1) : mnemonic;
    uint8_t result = 0;
    bool carry = false;
    if (kind == "rl") result = uint8_t(v << 1 | (Flag(kCarry) ? 1 : 0)), carry = v & 0x80;
    else if (kind == "rr") result = uint8_t(v >> 1 | (Flag(kCarry) ? 0x80 : 0)), carry = v & 1;
    else if (kind == "rlc") result = uint8_t(v << 1 | v >> 7), carry = v & 0x80;
    else if (kind == "rrc") result = uint8_t(v >> 1 | v << 7), carry = v & 1;
    else if (kind == "sla") result = uint8_t(v << 1), carry = v & 0x80;
    else if (kind == "sra") result = uint8_t((v >> 1) | (v & 0x80)), carry = v & 1;
    else if (kind == "srl") result = uint8_t(v >> 1), carry = v & 1;
    else return "a rotation";
    Write8(target, result);
    SetFlag(kCarry, carry);
    SetFlag(kHalf, false);
    SetFlag(kSubtract, false);
    if (!accumulatorForm) {
      SignZero(result);
      SetFlag(kOverflow, Parity(result));
    }
    return {};
  }

  // The Corvid's word operations (and, or, bool): S and Z by the result,
  // carry cleared.
  void SetWordResult(const std::string &pair, uint16_t result) {
    SetPair(pair, result);
    SetFlag(kSign, result & 0x8000);
    SetFlag(kZero, result == 0);
    SetFlag(kCarry, false);
  }

  // The Corvid's rotations of a pair through the carry (rr hl, rl de,
  // rr de): S and Z by the result.
  std::string RotateWord(const std::string &mnemonic, const std::string &pair) {
    const uint16_t v = Pair(pair);
    const bool carryIn = Flag(kCarry);
    uint16_t result = 0;
    if (mnemonic == "rr")
      result = uint16_t(v >> 1 | (carryIn ? 0x8000 : 0)), SetFlag(kCarry, v & 1);
    else if (mnemonic == "rl")
      result = uint16_t(v << 1 | (carryIn ? 1 : 0)), SetFlag(kCarry, v & 0x8000);
    else
      return "a rotation not modelled";
    SetPair(pair, result);
    SetFlag(kSign, result & 0x8000);
    SetFlag(kZero, result == 0);
    return {};
  }

  std::optional<bool> Condition(const std::string &name) const {
    if (name == "nz") return !Flag(kZero);
    if (name == "z") return Flag(kZero);
    if (name == "nc") return !Flag(kCarry);
    if (name == "c") return Flag(kCarry);
    if (name == "p") return !Flag(kSign);
    if (name == "m") return Flag(kSign);
    return std::nullopt;
  }

  uint16_t Pop() {
    const uint16_t value = Word(regs.sp);
    regs.sp = uint16_t(regs.sp + 2);
    return value;
  }

  void BlockStep(int direction) {
    SetByte(Pair("de"), Byte(Pair("hl")));
    SetPair("hl", uint16_t(Pair("hl") + direction));
    SetPair("de", uint16_t(Pair("de") + direction));
    SetPair("bc", uint16_t(Pair("bc") - 1));
    SetFlag(kHalf, false);
    SetFlag(kSubtract, false);
    SetFlag(kOverflow, Pair("bc") != 0);
  }

  // One instruction; the text of what stopped it, or nothing, and whether
  // its bytes decode.
  std::string Step(bool &decodes) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
      bytes[i] = Byte(uint16_t(regs.pc + i));
    const uint16_t at = regs.pc;
    const InstructionText decoded = DecodeInstructionText(at, bytes);
    decodes = decoded.decodes;
    const std::string why = decodes ? Execute(decoded) : "does not decode";
    return why.empty() ? std::string() : fmt::format("{:04X} {}: {}", at, decoded.text, why);
  }

  std::string Execute(const InstructionText &decoded) {
    const std::string &mnemonic = decoded.mnemonic;
    const std::vector<std::string> &ops = decoded.operands;
    const uint16_t next = decoded.next, absolute = decoded.absolute, relative = decoded.relative;
    std::optional<bool> taken = true;
    if ((mnemonic == "jp" || mnemonic == "jr" || mnemonic == "call") && ops.size() == 2)
      taken = Condition(ops[0]);
    if (mnemonic == "ret" && ops.size() == 1)
      taken = Condition(ops[0]);
    if (!taken)
      return "a condition not modelled";
    regs.pc = next;

    // No interrupt comes: the interrupt priority, enable and vector change
    // nothing else the runs look at.
    if (mnemonic == "nop" || mnemonic == "ei" || mnemonic == "di")
      return {};
    if (mnemonic == "ipset" && ops.size() == 1) {
      ip = uint8_t(ip << 2 | Hex(ops[0]));
      return {};
    }
    if (mnemonic == "ipres") {
      ip = std::rotr(ip, 2);
      return {};
    }
    if ((mnemonic == "push" || mnemonic == "pop") && ops.size() == 1 && ops[0] == "ip") {
      if (mnemonic == "push") {
        regs.sp = uint16_t(regs.sp - 1);
        SetByte(regs.sp, ip);
      } else {
        ip = Byte(regs.sp);
        regs.sp = uint16_t(regs.sp + 1);
      }
      return {};
    }
    if (mnemonic == "ld" && ops.size() == 2 && (ops[0] == "eir" || ops[0] == "iir"))
      return {};
    if (mnemonic == "jp") {
      if (ops.back().front() == '(')
        regs.pc = Pair(ops.back().substr(1, ops.back().size() - 2));
      else if (*taken)
        regs.pc = absolute;
      return {};
    }
    if (mnemonic == "jr") {
      if (*taken)
        regs.pc = relative;
      return {};
    }
    if (mnemonic == "djnz") {
      if (--regs.b != 0)
        regs.pc = relative;
      return {};
    }
    if (mnemonic == "call") {
      if (*taken) {
        Push(next);
        regs.pc = absolute;
      }
      return {};
    }
    // The Corvid's long calls push XPC under the return and take the page
    // byte into it; lret takes both back.
    if (mnemonic == "lcall" || mnemonic == "ljp") {
      if (mnemonic == "lcall") {
        regs.sp = uint16_t(regs.sp - 1);
        SetByte(regs.sp, xpc);
        Push(next);
      }
      xpc = decoded.page;
      regs.pc = absolute;
      return {};
    }
    if (mnemonic == "lret") {
      regs.pc = Pop();
      xpc = Byte(regs.sp);
      regs.sp = uint16_t(regs.sp + 1);
      return {};
    }
    // The Z180's CBR (port 38h) maps the same window as the Corvid's XPC:
    // the kernel leaves the MMU with its common area 1 from E000h.
    if (cpu_ == TargetCpu::Z180 && (mnemonic == "out0" || mnemonic == "in0") && ops.size() == 2) {
      const bool out = mnemonic == "out0";
      if (ops[out ? 0 : 1] != "(38)" || ops[out ? 1 : 0] != "a")
        return "a port not modelled";
      if (out)
        xpc = regs.a;
      else
        regs.a = xpc;
      return {};
    }
    // A halted processor stays at the halt, as a program that ends there does.
    if (mnemonic == "halt") {
      regs.pc = uint16_t(regs.pc - 1);
      return {};
    }
    if (mnemonic == "ld" && ops.size() == 2 && (ops[0] == "xpc" || ops[1] == "xpc")) {
      if (ops[0] == "xpc")
        xpc = regs.a;
      else
        regs.a = xpc;
      return {};
    }
    // ldp: a word at the physical address A (its low four bits) and a
    // logical one make.
    if (mnemonic == "ldp" && ops.size() == 2) {
      const bool load = ops[1].front() == '(';
      const std::string &memory = load ? ops[1] : ops[0], &pair = load ? ops[0] : ops[1];
      const std::string inner = memory.substr(1, memory.size() - 2);
      const uint16_t logical = IsPair(inner) ? Pair(inner) : Hex(inner);
      const uint32_t physical = uint32_t(regs.a & 0x0F) << 16 | logical;
      if (load) {
        SetPair(pair, uint16_t(memory_[physical] | memory_[(physical + 1) % kPhysicalSize] << 8));
      } else {
        memory_[physical] = uint8_t(Pair(pair));
        memory_[(physical + 1) % kPhysicalSize] = uint8_t(Pair(pair) >> 8);
      }
      return {};
    }
    // The decoder shows a bouncer's page and address with its rst 30h; the
    // processor returns behind the rst alone, where the bouncer reads them.
    if (mnemonic == "rst") {
      Push(uint16_t(next - decoded.length + 1));
      regs.pc = Hex(ops[0].substr(0, ops[0].find('h')));
      return {};
    }
    if (mnemonic == "ret" || mnemonic == "reti" || mnemonic == "retn") {
      if (*taken)
        regs.pc = Pop();
      return {};
    }
    if (mnemonic == "push" && IsPair(ops[0])) {
      Push(Pair(ops[0]));
      return {};
    }
    if (mnemonic == "pop" && IsPair(ops[0])) {
      SetPair(ops[0], Pop());
      return {};
    }
    if (mnemonic == "exx") {
      std::swap(regs.b, regs.b2), std::swap(regs.c, regs.c2), std::swap(regs.d, regs.d2);
      std::swap(regs.e, regs.e2), std::swap(regs.h, regs.h2), std::swap(regs.l, regs.l2);
      return {};
    }
    if (mnemonic == "ex") {
      if (ops[0] == "af" && ops[1] == "af'") {
        std::swap(regs.a, regs.a2), std::swap(regs.f, regs.f2);
      } else if (ops[0] == "de" && ops[1] == "hl") {
        std::swap(regs.d, regs.h), std::swap(regs.e, regs.l);
      } else if (ops[0] == "(sp)" && IsPair(ops[1])) {
        const uint16_t top = Word(regs.sp);
        SetWord(regs.sp, Pair(ops[1]));
        SetPair(ops[1], top);
      } else {
        return "an exchange not modelled";
      }
      return {};
    }
    if (mnemonic == "ld" && ops.size() == 2) {
      const bool wide = IsPair(ops[0]) || IsPair(ops[1]);
      if (wide) {
        std::optional<uint16_t> value = Read16(ops[1]);
        return value && Write16(ops[0], *value) ? std::string() : "an operand";
      }
      std::optional<uint8_t> value = Read8(ops[1]);
      return value && Write8(ops[0], *value) ? std::string() : "an operand";
    }
    static const std::set<std::string> accumulator = {"add", "adc", "sub", "sbc", "and", "or", "xor", "cp"};
    if (accumulator.contains(mnemonic)) {
      if (ops.size() == 2 && IsPair(ops[0]) && (mnemonic == "and" || mnemonic == "or") && IsPair(ops[1])) {
        const uint16_t left = Pair(ops[0]), right = Pair(ops[1]);
        SetWordResult(ops[0], mnemonic == "and" ? uint16_t(left & right) : uint16_t(left | right));
        return {};
      }
      if (ops.size() == 2 && IsPair(ops[0]))
        return mnemonic == "add" || mnemonic == "adc" || mnemonic == "sbc" ? Arithmetic16(mnemonic, ops)
                                                                           : "a word operation not modelled";
      std::optional<uint8_t> value = Read8(ops.back());
      if (!value)
        return "an operand";
      Arithmetic8(mnemonic, *value);
      return {};
    }
    if (mnemonic == "inc" || mnemonic == "dec") {
      const int delta = mnemonic == "inc" ? 1 : -1;
      if (IsPair(ops[0])) {
        SetPair(ops[0], uint16_t(Pair(ops[0]) + delta));
        return {};
      }
      std::optional<uint8_t> value = Read8(ops[0]);
      if (!value)
        return "an operand";
      const uint8_t result = uint8_t(*value + delta);
      Write8(ops[0], result);
      SignZero(result);
      SetFlag(kHalf, delta > 0 ? (result & 0xF) == 0 : (result & 0xF) == 0xF);
      SetFlag(kOverflow, delta > 0 ? result == 0x80 : result == 0x7F);
      SetFlag(kSubtract, delta < 0);
      return {};
    }
    static const std::set<std::string> rotations = {"rl", "rr", "rlc", "rrc", "sla", "sra", "srl",
                                                    "rla", "rra", "rlca", "rrca"};
    if (rotations.contains(mnemonic)) {
      const bool accumulatorForm = mnemonic == "rla" || mnemonic == "rra" || mnemonic == "rlca" || mnemonic == "rrca";
      if (!accumulatorForm && ops.size() == 1 && IsPair(ops[0]))
        return RotateWord(mnemonic, ops[0]);
      if (!accumulatorForm && ops.size() != 1)
        return "a rotation not modelled";
      return Rotate(mnemonic, accumulatorForm ? std::string() : ops[0]);
    }
    if (mnemonic == "bit" || mnemonic == "set" || mnemonic == "res") {
      const uint8_t mask = uint8_t(1 << (ops[0][0] - '0'));
      std::optional<uint8_t> value = Read8(ops[1]);
      if (!value)
        return "an operand";
      if (mnemonic == "bit") {
        SetFlag(kZero, (*value & mask) == 0);
        SetFlag(kHalf, true);
        SetFlag(kSubtract, false);
      } else {
        Write8(ops[1], mnemonic == "set" ? uint8_t(*value | mask) : uint8_t(*value & ~mask));
      }
      return {};
    }
    // The Corvid's bool hl: HL becomes 1 when it is not 0.
    if (mnemonic == "bool" && ops.size() == 1 && IsPair(ops[0])) {
      SetWordResult(ops[0], Pair(ops[0]) != 0 ? 1 : 0);
      return {};
    }
    if (mnemonic == "cpl") {
      regs.a = uint8_t(~regs.a);
      SetFlag(kHalf, true);
      SetFlag(kSubtract, true);
      return {};
    }
    if (mnemonic == "neg") {
      const uint8_t value = regs.a;
      regs.a = 0;
      Arithmetic8("sub", value);
      return {};
    }
    if (mnemonic == "scf" || mnemonic == "ccf") {
      SetFlag(kCarry, mnemonic == "scf" || !Flag(kCarry));
      SetFlag(kHalf, false);
      SetFlag(kSubtract, false);
      return {};
    }
    if (mnemonic == "ldir" || mnemonic == "lddr" || mnemonic == "ldi" || mnemonic == "ldd") {
      const int direction = mnemonic[2] == 'i' ? 1 : -1;
      do
        BlockStep(direction);
      while (mnemonic.size() == 4 && Pair("bc") != 0);
      return {};
    }
    // The Corvid's mul: HL:BC = BC * DE, signed; no flags.
    if (mnemonic == "mul" && cpu_ == TargetCpu::Corvid) {
      const uint32_t product = uint32_t(int32_t(int16_t(Pair("bc"))) * int32_t(int16_t(Pair("de"))));
      SetPair("hl", uint16_t(product >> 16));
      SetPair("bc", uint16_t(product));
      return {};
    }
    // The Z180's mlt: a pair's two bytes multiplied into it.
    if (mnemonic == "mlt" && cpu_ == TargetCpu::Z180 && IsPair(ops[0])) {
      const uint16_t pair = Pair(ops[0]);
      SetPair(ops[0], uint16_t((pair >> 8) * (pair & 0xFF)));
      return {};
    }
    return "not modelled";
  }

  TargetCpu cpu_;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(kPhysicalSize);
};

} // namespace tsw::target::testing
