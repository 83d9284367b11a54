#pragma once

// Steps code that cannot be run here (Corvid code, which no simulator
// takes) over what the debugger's decoder makes of its bytes, keeping
// track of the stack and of where each register's value came from rather
// than of values: a register or stack byte holds a byte of a named word (a
// register as it was at the start, a word of the stack as it was, a return
// address pushed by a call on the way), of a constant, of an address on
// the stack, or something unknown. Constants and stack addresses add up
// (ld hl,n; add hl,sp; ld sp,hl), so the frame arithmetic of the frame
// routines is followed exactly; any other computation gives unknown bytes.
// Both ways of every conditional branch are followed, until each path
// returns past the start (its exit state is kept) or goes wrong (a problem
// names it).
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compcore/decode_check.h"
#include "instruction_text.h"
#include "runner/intel_hex.h"

namespace tsw::target::testing {

struct Word {
  enum class Kind : uint8_t { kUnknown, kNamed, kConstant, kStackAddress };
  Kind kind = Kind::kUnknown;
  std::string name;  // kNamed
  int32_t value = 0; // kConstant: the value; kStackAddress: the offset from SP at the start
  bool operator==(const Word &) const = default;
  auto operator<=>(const Word &) const = default;

  static Word Named(std::string name) { return {Kind::kNamed, std::move(name), 0}; }
  static Word Constant(int32_t value) { return {Kind::kConstant, {}, value & 0xFFFF}; }
  static Word StackAt(int32_t offset) { return {Kind::kStackAddress, {}, offset}; }
  std::string Text() const {
    switch (kind) {
    case Kind::kNamed: return name;
    case Kind::kConstant: return fmt::format("{:04X}", value);
    case Kind::kStackAddress: return fmt::format("SP{:+}", value);
    default: return "?";
    }
  }
};

struct Byte {
  Word word;
  bool high = false;
  bool operator==(const Byte &) const = default;
  auto operator<=>(const Byte &) const = default;
};

// The word at the stack's top when stepping starts (the return address of
// the code stepped) is "S+0"; the words above it "S+2", "S+4"...
inline std::string StackWordName(int32_t offset) { return fmt::format("S{:+}", offset); }

struct MachineState {
  uint16_t pc = 0;
  int32_t sp = 0;
  // The zero flag, when an inc or dec of a known byte set it: a counted
  // loop (ld b,n ... djnz; ld a,n ... dec a; jr nz) runs its count, not
  // every count.
  std::optional<bool> zero;
  std::map<std::string, Byte> registers;
  std::map<int32_t, Byte> stack; // the bytes written, by offset from SP at the start
  bool operator==(const MachineState &) const = default;
  auto operator<=>(const MachineState &) const = default;
};

// A block copy met on the way (ldir, lddr).
struct BlockCopy {
  Word from, to, count;
};

struct StepOutcome {
  std::vector<MachineState> exits; // each path's state after its return past the start
  std::vector<MachineState> ended; // each path's state where it reached an end (EndAt)
  std::vector<std::string> problems;
  std::vector<BlockCopy> copies;
};

class StackModel {
public:
  // `code` holds the bytes by address; `cpu` chooses the decoder's tables.
  StackModel(TargetCpu cpu, const ImageBytes &code) : cpu_(cpu), code_(code) {}

  // Every register named after itself ("BC", "DE", "HL", "AF", "IX", "IY"
  // and the alternates "BC'"...), the stack holding its own words.
  static MachineState StartState(uint16_t pc) {
    MachineState s;
    s.pc = pc;
    for (std::string pair : {"AF", "BC", "DE", "HL"}) {
      SetPair(s, Lower(pair), Word::Named(pair));
      SetPair(s, Lower(pair) + "'", Word::Named(pair + "'"));
    }
    SetPair(s, "ix", Word::Named("IX"));
    SetPair(s, "iy", Word::Named("IY"));
    return s;
  }

  static std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
  }

  // The halves of a register pair, low first.
  static std::pair<std::string, std::string> Halves(const std::string &pair) {
    const std::string prime = pair.ends_with("'") ? "'" : "";
    const std::string base = prime.empty() ? pair : pair.substr(0, pair.size() - 1);
    if (base == "ix" || base == "iy")
      return {base + "l", base + "h"};
    if (base == "af")
      return {"f" + prime, "a" + prime};
    return {std::string(1, base[1]) + prime, std::string(1, base[0]) + prime};
  }

  static void SetPair(MachineState &s, const std::string &pair, const Word &word) {
    if (pair == "sp") {
      s.sp = word.kind == Word::Kind::kStackAddress ? word.value : kLostStack;
      return;
    }
    auto [low, high] = Halves(pair);
    s.registers[low] = {word, false};
    s.registers[high] = {word, true};
  }

  static Word Pair(const MachineState &s, const std::string &pair) {
    if (pair == "sp")
      return Word::StackAt(s.sp);
    auto [lowName, highName] = Halves(pair);
    const Byte low = ByteOf(s, lowName), high = ByteOf(s, highName);
    if (low.word == high.word && !low.high && high.high)
      return low.word;
    if (low.word.kind == Word::Kind::kConstant && high.word.kind == Word::Kind::kConstant)
      return Word::Constant(ConstantByte(high) << 8 | ConstantByte(low));
    return {};
  }

  static Byte ByteOf(const MachineState &s, const std::string &reg) {
    auto found = s.registers.find(reg);
    return found == s.registers.end() ? Byte{} : found->second;
  }

  static Byte ReadStack(const MachineState &s, int32_t offset) {
    auto found = s.stack.find(offset);
    if (found != s.stack.end())
      return found->second;
    if (offset < 0)
      return {};
    return {Word::Named(StackWordName(offset & ~1)), (offset & 1) != 0};
  }
  static Word ReadStackWord(const MachineState &s, int32_t offset) {
    Byte low = ReadStack(s, offset), high = ReadStack(s, offset + 1);
    if (low.word == high.word && !low.high && high.high)
      return low.word;
    return {};
  }
  // A call of `address` is not stepped into: `effect` stands for it (what
  // it takes off the stack, what it leaves in the registers); an effect
  // that answers false ends the path there (control does not come back
  // after the call).
  void Summarise(uint16_t address, std::function<bool(MachineState &)> effect) {
    summaries_[address] = std::move(effect);
  }
  // Paths that meet what the model does not follow (a jump through a
  // register to an address it does not know, a restart, a long call) end
  // there instead of being problems: for code whose every path need not
  // be followed to check the ones that are.
  void EndPathsNotFollowed() { endNotFollowed_ = true; }
  // Paths that reach `address` (where the program ends, say) end there,
  // their state kept among the outcome's ended ones.
  void EndAt(uint16_t address) { ends_.insert(address); }
  // Calls of addresses below `address` (a kernel's) are not stepped into:
  // `effect` stands for them.
  void SummariseBelow(uint16_t address, std::function<bool(MachineState &)> effect) {
    below_ = address;
    belowEffect_ = std::move(effect);
  }

  // Runs from `start` until every path has returned past it.
  StepOutcome Run(const MachineState &start, const std::function<void(const MachineState &)> &onStep = {}) {
    tsw::testing::DecodeEnvironment environment(cpu_);
    StepOutcome outcome;
    std::vector<MachineState> work{start};
    std::set<MachineState> seen;
    // By address and SP: the first state that came there, and how many did.
    std::map<std::pair<uint16_t, int32_t>, std::pair<MachineState, size_t>> arrivals;
    size_t steps = 0;
    while (!work.empty()) {
      MachineState s = std::move(work.back());
      work.pop_back();
      Canonical(s);
      auto &[first, count] = arrivals.try_emplace({s.pc, s.sp}, s, 0).first->second;
      if (++count > kArrivalsBeforeWidening)
        Widen(s, first);
      if (!seen.insert(s).second)
        continue;
      if (++steps > kStepLimit) {
        outcome.problems.push_back("too many paths to follow");
        return outcome;
      }
      if (onStep)
        onStep(s);
      Step(s, work, outcome);
    }
    return outcome;
  }

private:
  static constexpr int32_t kLostStack = 1 << 20;
  static constexpr size_t kStepLimit = 20000;
  static constexpr size_t kArrivalsBeforeWidening = 16;

  static int32_t ConstantByte(const Byte &b) { return b.high ? (b.word.value >> 8) & 0xFF : b.word.value & 0xFF; }

  uint8_t CodeByte(uint32_t address) const {
    auto found = code_.find(address);
    return found == code_.end() ? 0 : found->second;
  }

  static void WriteStackWord(MachineState &s, int32_t offset, const Word &word) {
    s.stack[offset] = {word, false};
    s.stack[offset + 1] = {word, true};
  }

  static bool IsPair(const std::string &op) {
    static const std::set<std::string> pairs = {"bc", "de", "hl", "af", "ix", "iy", "sp", "ip"};
    return pairs.contains(op);
  }
  static bool IsByteRegister(const std::string &op) {
    static const std::set<std::string> regs = {"a", "b", "c", "d", "e", "h", "l", "ixh", "ixl", "iyh", "iyl"};
    return regs.contains(op);
  }
  static int32_t Hex(const std::string &text) { return int32_t(std::stoul(text, nullptr, 16)); }

  // The stack offset a memory operand names, when it names one: (hl),
  // (ix+d), (iy+d), (sp+n).
  static std::optional<int32_t> StackOperand(const MachineState &s, const std::string &op) {
    if (op.size() < 3 || op.front() != '(' || op.back() != ')')
      return std::nullopt;
    const std::string inner = op.substr(1, op.size() - 2);
    const std::string base = inner.substr(0, 2);
    if (!IsPair(base) || base == "af")
      return std::nullopt;
    // The decoder writes displacements in decimal with their sign.
    const int32_t displacement = inner.size() > 2 ? std::stoi(inner.substr(2)) : 0;
    const Word address = Pair(s, base);
    if (address.kind != Word::Kind::kStackAddress)
      return std::nullopt;
    return address.value + displacement;
  }

  // One form for what is not known, so that paths that differ in nothing
  // known meet: an unknown byte has no half, and a register or a byte below
  // the start that holds one is left out (which reads as unknown too).
  static void Canonical(MachineState &s) {
    auto unknown = [](const Byte &b) { return b.word.kind == Word::Kind::kUnknown; };
    std::erase_if(s.registers, [&](const auto &entry) { return unknown(entry.second); });
    std::erase_if(s.stack, [&](const auto &entry) { return entry.first < 0 && unknown(entry.second); });
    for (auto &[offset, byte] : s.stack)
      if (unknown(byte))
        byte = {};
  }

  // A loop that keeps data in its frame (a pointer stepped, a count, a
  // value chosen on each round) would give a new state each time round:
  // where many came to one address with one SP, the data in registers and
  // in the frame that differs from the first state's there is forgotten.
  // Names (saved registers, return addresses) are kept: the checks follow
  // them.
  static void Widen(MachineState &s, const MachineState &first) {
    auto data = [](const Byte &b) {
      return b.word.kind == Word::Kind::kConstant || b.word.kind == Word::Kind::kStackAddress ||
             b.word.kind == Word::Kind::kUnknown;
    };
    std::set<std::string> registers;
    for (const auto &entry : s.registers)
      registers.insert(entry.first);
    for (const auto &entry : first.registers)
      registers.insert(entry.first);
    for (const std::string &reg : registers) {
      const Byte mine = ByteOf(s, reg), theirs = ByteOf(first, reg);
      if (mine != theirs && data(mine) && data(theirs))
        s.registers.erase(reg);
    }
    for (auto it = s.stack.begin(); it != s.stack.end();) {
      const auto found = first.stack.find(it->first);
      const Byte theirs = found == first.stack.end() ? Byte{} : found->second;
      if (it->first < 0 && it->second != theirs && data(it->second) && data(theirs))
        it = s.stack.erase(it);
      else
        ++it;
    }
    if (s.zero != first.zero)
      s.zero.reset();
  }

  // A sum of two constants is not followed: a loop counting in a pair
  // would give a new state each time round.
  static Word Add(const Word &a, const Word &b) {
    using K = Word::Kind;
    if (a.kind == K::kStackAddress && b.kind == K::kConstant)
      return Word::StackAt(a.value + int16_t(b.value));
    if (a.kind == K::kConstant && b.kind == K::kStackAddress)
      return Word::StackAt(b.value + int16_t(a.value));
    return {};
  }

  void Fail(StepOutcome &outcome, const MachineState &s, const std::string &text, const std::string &why) {
    outcome.problems.push_back(fmt::format("{:04X} {}: {}", s.pc, text, why));
  }

  // djnz's count: B after the decrement, when B is known.
  static std::optional<uint8_t> CountDown(MachineState &s, const std::string &reg) {
    const Byte b = ByteOf(s, reg);
    if (b.word.kind != Word::Kind::kConstant)
      return std::nullopt;
    const uint8_t value = uint8_t(ConstantByte(b) - 1);
    s.registers[reg] = {Word::Constant(value), false};
    return value;
  }
  // Whether a z or nz condition holds, when the zero flag is known.
  static std::optional<bool> KnownCondition(const MachineState &s, const std::vector<std::string> &ops) {
    if (ops.size() != 2 || !s.zero || (ops[0] != "z" && ops[0] != "nz"))
      return std::nullopt;
    return ops[0] == "z" ? *s.zero : !*s.zero;
  }

  // The registers an instruction not stepped exactly may change: its
  // destination and the flags, the implicit ones of a few.
  static void ForgetWritten(MachineState &s, const std::string &mnemonic, const std::vector<std::string> &ops) {
    static const std::map<std::string, std::vector<std::string>> implicit = {
        {"djnz", {"b"}},          {"mul", {"h", "l", "b", "c"}}, {"cpl", {"a"}},
        {"neg", {"a"}},           {"rla", {"a"}},                {"rra", {"a"}},
        {"rlca", {"a"}},          {"rrca", {"a"}},               {"daa", {"a"}},
        {"ldi", {"b", "c", "d", "e", "h", "l"}}, {"ldd", {"b", "c", "d", "e", "h", "l"}},
        {"cpi", {"b", "c", "h", "l"}}, {"cpd", {"b", "c", "h", "l"}}, {"cpir", {"b", "c", "h", "l"}},
        {"cpdr", {"b", "c", "h", "l"}}, {"rld", {"a"}}, {"rrd", {"a"}}};
    s.registers["f"] = {};
    s.zero.reset();
    if (auto found = implicit.find(mnemonic); found != implicit.end())
      for (const std::string &reg : found->second)
        s.registers[reg] = {};
    static const std::set<std::string> flagsOnly = {"cp", "bit", "out", "out0", "outi", "otir", "nop", "di", "ei",
                                                    "scf", "ccf", "ipset", "ipres", "halt"};
    if (flagsOnly.contains(mnemonic) || ops.empty())
      return;
    // The accumulator operations name only their other operand.
    static const std::set<std::string> accumulator = {"sub", "and", "or", "xor", "tst"};
    if (accumulator.contains(mnemonic)) {
      s.registers["a"] = {};
      return;
    }
    // set and res name their byte last; the others write their first operand.
    const std::string &target = (mnemonic == "set" || mnemonic == "res") ? ops.back() : ops.front();
    if (IsPair(target))
      SetPair(s, target, {});
    else if (IsByteRegister(target))
      s.registers[target] = {};
    else if (std::optional<int32_t> at = StackOperand(s, target))
      s.stack[*at] = {};
  }

  // One instruction: the state after it goes on the work list (two for a
  // branch), an exit or a problem into the outcome.
  void Step(MachineState s, std::vector<MachineState> &work, StepOutcome &outcome) {
    if (ends_.contains(s.pc)) {
      outcome.ended.push_back(std::move(s));
      return;
    }
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
      bytes[i] = CodeByte(s.pc + i);
    const InstructionText decoded = DecodeInstructionText(s.pc, bytes);
    const std::string &text = decoded.text;
    if (!decoded.decodes) {
      Fail(outcome, s, text, "does not decode");
      return;
    }
    const std::string &mnemonic = decoded.mnemonic;
    const std::vector<std::string> &ops = decoded.operands;
    const uint16_t next = decoded.next, absolute = decoded.absolute, relative = decoded.relative;
    const bool conditional = ops.size() == 2 || mnemonic == "djnz" ||
                             (mnemonic == "ret" && ops.size() == 1);
    auto go = [&](MachineState state, uint16_t pc) {
      state.pc = pc;
      work.push_back(std::move(state));
    };
    auto pop = [&](MachineState &state) {
      Word w = ReadStackWord(state, state.sp);
      state.sp += 2;
      return w;
    };
    auto push = [&](MachineState &state, const Word &w) {
      state.sp -= 2;
      WriteStackWord(state, state.sp, w);
    };
    if (s.sp == kLostStack) {
      Fail(outcome, s, text, "SP is not known");
      return;
    }

    if (mnemonic == "jp" || mnemonic == "jr" || mnemonic == "djnz") {
      // A jump through a register goes where a return would when the
      // register holds a return address (a routine that popped its own).
      if (ops.back().front() == '(') {
        const Word to = Pair(s, ops.back().substr(1, ops.back().size() - 2));
        if (to.kind == Word::Kind::kNamed && to.name.starts_with("ret:")) {
          go(s, uint16_t(Hex(to.name.substr(4))));
        } else if (to == Word::Named(StackWordName(0))) {
          s.pc = next;
          outcome.exits.push_back(s);
        } else if (!endNotFollowed_) {
          Fail(outcome, s, text, "jumps to " + to.Text());
        }
        return;
      }
      const uint16_t target = mnemonic == "jp" ? absolute : relative;
      if (mnemonic == "djnz") {
        if (std::optional<uint8_t> b = CountDown(s, "b")) {
          go(s, *b ? target : next);
          return;
        }
        s.registers["b"] = {};
      }
      if (std::optional<bool> taken = KnownCondition(s, ops); conditional && taken) {
        go(s, *taken ? target : next);
        return;
      }
      if (conditional)
        go(s, next);
      go(s, target);
      return;
    }
    if ((mnemonic == "dec" || mnemonic == "inc") && IsByteRegister(ops[0]) &&
        ByteOf(s, ops[0]).word.kind == Word::Kind::kConstant) {
      const int32_t value = (ConstantByte(ByteOf(s, ops[0])) + (mnemonic == "inc" ? 1 : -1)) & 0xFF;
      s.registers[ops[0]] = {Word::Constant(value), false};
      s.registers["f"] = {};
      s.zero = value == 0;
      go(s, next);
      return;
    }
    const std::optional<bool> known = conditional ? KnownCondition(s, ops) : std::nullopt;
    if (mnemonic == "call") {
      if (known && !*known) {
        go(s, next);
        return;
      }
      if (conditional && !known)
        go(s, next);
      if (auto summary = summaries_.find(absolute); summary != summaries_.end()) {
        if (summary->second(s))
          go(s, next);
        return;
      }
      if (absolute < below_ && belowEffect_) {
        if (belowEffect_(s))
          go(s, next);
        return;
      }
      push(s, Word::Named(fmt::format("ret:{:04X}", next)));
      go(s, absolute);
      return;
    }
    if (mnemonic == "ret") {
      const std::optional<bool> knownReturn = ops.size() == 1 && s.zero && (ops[0] == "z" || ops[0] == "nz")
                                                  ? std::optional<bool>(ops[0] == "z" ? *s.zero : !*s.zero)
                                                  : std::nullopt;
      if (knownReturn && !*knownReturn) {
        go(s, next);
        return;
      }
      if (conditional && !knownReturn)
        go(s, next);
      const Word to = pop(s);
      if (to.kind == Word::Kind::kNamed && to.name.starts_with("ret:")) {
        go(s, uint16_t(Hex(to.name.substr(4))));
        return;
      }
      if (to == Word::Named(StackWordName(0))) {
        s.pc = next;
        outcome.exits.push_back(s);
        return;
      }
      Fail(outcome, s, text, "returns to " + to.Text());
      return;
    }
    if (mnemonic == "push") {
      push(s, ops[0] == "ip" ? Word{} : Pair(s, ops[0]));
      go(s, next);
      return;
    }
    if (mnemonic == "pop") {
      const Word w = pop(s);
      if (ops[0] != "ip")
        SetPair(s, ops[0], w);
      if (ops[0] == "af")
        s.zero.reset();
      go(s, next);
      return;
    }
    if (mnemonic == "exx") {
      for (const char *pair : {"bc", "de", "hl"}) {
        const std::string prime = std::string(pair) + "'";
        auto [low, high] = Halves(pair);
        auto [lowPrime, highPrime] = Halves(prime);
        std::swap(s.registers[low], s.registers[lowPrime]);
        std::swap(s.registers[high], s.registers[highPrime]);
      }
      go(s, next);
      return;
    }
    if (mnemonic == "ex") {
      if (ops[0] == "(sp)") {
        const Word top = ReadStackWord(s, s.sp);
        WriteStackWord(s, s.sp, Pair(s, ops[1]));
        SetPair(s, ops[1], top);
      } else {
        if (ops[0] == "af")
          s.zero.reset();
        const Word a = Pair(s, ops[0]), b = Pair(s, ops[1]);
        SetPair(s, ops[0], b);
        SetPair(s, ops[1], a);
      }
      go(s, next);
      return;
    }
    if ((mnemonic == "inc" || mnemonic == "dec") && IsPair(ops[0])) {
      SetPair(s, ops[0], Add(Pair(s, ops[0]), Word::Constant(mnemonic == "inc" ? 1 : -1)));
      go(s, next);
      return;
    }
    // The Corvid's add sp,d moves SP by a signed byte.
    if (mnemonic == "add" && ops.size() == 2 && ops[0] == "sp" && !IsPair(ops[1])) {
      s.sp += int8_t(Hex(ops[1]));
      s.registers["f"] = {};
      s.zero.reset();
      go(s, next);
      return;
    }
    if (mnemonic == "add" && ops.size() == 2 && IsPair(ops[0]) && IsPair(ops[1])) {
      SetPair(s, ops[0], Add(Pair(s, ops[0]), Pair(s, ops[1])));
      s.registers["f"] = {};
      go(s, next);
      return;
    }
    if (mnemonic == "ldir" || mnemonic == "lddr") {
      const Word from = Pair(s, "hl"), to = Pair(s, "de"), count = Pair(s, "bc");
      outcome.copies.push_back({from, to, count});
      if (to.kind == Word::Kind::kStackAddress) {
        if (count.kind != Word::Kind::kConstant) {
          Fail(outcome, s, text, "copies onto the stack a count not known");
          return;
        }
        for (int32_t i = 0; i < count.value; ++i)
          s.stack[to.value + (mnemonic == "ldir" ? i : -i)] = {};
      }
      const int32_t moved = count.kind == Word::Kind::kConstant ? count.value : 0;
      const int32_t step = mnemonic == "ldir" ? moved : -moved;
      SetPair(s, "hl", count.kind == Word::Kind::kConstant ? Add(from, Word::Constant(step)) : Word{});
      SetPair(s, "de", count.kind == Word::Kind::kConstant ? Add(to, Word::Constant(step)) : Word{});
      SetPair(s, "bc", Word::Constant(0));
      s.registers["f"] = {};
      go(s, next);
      return;
    }
    if (mnemonic == "ld" && ops.size() == 2) {
      const std::string &to = ops[0], &from = ops[1];
      if (IsPair(to) && IsPair(from)) {
        SetPair(s, to, Pair(s, from));
      } else if (IsPair(to) && from.front() != '(') {
        SetPair(s, to, Word::Constant(Hex(from)));
      } else if (IsPair(to)) {
        std::optional<int32_t> at = StackOperand(s, from);
        SetPair(s, to, at ? ReadStackWord(s, *at) : Word{});
      } else if (IsPair(from) && to.front() == '(') {
        if (std::optional<int32_t> at = StackOperand(s, to))
          WriteStackWord(s, *at, Pair(s, from));
      } else if (IsByteRegister(to) && IsByteRegister(from)) {
        s.registers[to] = ByteOf(s, from);
      } else if (IsByteRegister(to) && from.front() == '(') {
        std::optional<int32_t> at = StackOperand(s, from);
        s.registers[to] = at ? ReadStack(s, *at) : Byte{};
      } else if (IsByteRegister(to)) {
        s.registers[to] = from.find_first_not_of("0123456789ABCDEF") == std::string::npos
                              ? Byte{Word::Constant(Hex(from)), false}
                              : Byte{};
      } else if (to.front() == '(') {
        if (std::optional<int32_t> at = StackOperand(s, to))
          s.stack[*at] = IsByteRegister(from) ? ByteOf(s, from) : Byte{Word::Constant(Hex(from)), false};
      } else {
        ForgetWritten(s, mnemonic, ops);
      }
      go(s, next);
      return;
    }
    // The debugger's statement hook keeps every register.
    if (mnemonic == "rst" && ops[0] == "28h") {
      go(s, next);
      return;
    }
    static const std::set<std::string> notFollowed = {"rst", "lcall", "ljp", "lret", "reti", "retn", "halt"};
    if (notFollowed.contains(mnemonic)) {
      if (!endNotFollowed_)
        Fail(outcome, s, text, "is not followed");
      return;
    }
    ForgetWritten(s, mnemonic, ops);
    go(s, next);
  }

  TargetCpu cpu_;
  const ImageBytes &code_;
  std::map<uint16_t, std::function<bool(MachineState &)>> summaries_;
  bool endNotFollowed_ = false;
  std::set<uint16_t> ends_;
  uint16_t below_ = 0;
  std::function<bool(MachineState &)> belowEffect_;
};

} // namespace tsw::target::testing
