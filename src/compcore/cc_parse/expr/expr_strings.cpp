#include "compcore/cc_parse/expr/expr_strings.h"

#include "compcore/cc_gen/code_state.h"
#include "compcore/cc_gen/function_tail.h"
#include "compcore/cc_gen/output_target.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_gen/value_record.h"
#include "compcore/cc_in/cc_brackets.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_parse/expr/expr_literals.h"
#include "compcore/cc_parse/expr/expr_walk.h"
#include "foundation/msgnumbers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tsw {

namespace {

constexpr size_t kScratchBytes = 256;
constexpr uint32_t kDefaultPoolBytes = 15000;

struct StringState {
  LiteralPoolLimits pool;
  // Whether the pool-full report stood at each statement save point.
  std::vector<bool> fullReportedAtSavePoints;
  // The literals of a first compile not yet named again by the second.
  std::optional<PooledLiterals> reused;
  std::vector<char> scratch = std::vector<char>(kScratchBytes);
  // The scratch buffer shrinks after a long literal; the text callers read
  // after it must not go with it.
  std::string last;
};
StringState &State() {
  static StringState state;
  return state;
}

// Brackets inside a literal are no program text.
class LiteralMode {
public:
  LiteralMode() : saved_(BracketTrackingDisabled()) { BracketTrackingDisabled() = true; }
  ~LiteralMode() { BracketTrackingDisabled() = saved_; }
  LiteralMode(const LiteralMode &) = delete;
  LiteralMode &operator=(const LiteralMode &) = delete;

private:
  bool saved_;
};

bool AtTextEnd(char delimiter) {
  const char c = Cursor().Peek();
  return c == 0 || (delimiter ? c == delimiter : IsBlankChar(c));
}

// The first offset at which the whole literal, terminator included, lies in
// the used part of the pool within `within`.
bool FindPooled(const StringPool &pool, std::string_view literal, PooledLiterals within, uint16_t &offset) {
  const size_t used = std::min<size_t>(pool.count, pool.bytes.size());
  const auto from = pool.bytes.begin() + std::min<size_t>(within.from, used);
  const auto to = pool.bytes.begin() + std::min<size_t>(within.to, used);
  const auto found = std::search(from, to, literal.begin(), literal.end());
  if (found == to)
    return false;
  offset = uint16_t(found - pool.bytes.begin());
  return true;
}

// The next of the literals a first compile pooled, when it is this one.
bool TakeReusedLiteral(const StringPool &pool, std::string_view literal, uint16_t &offset) {
  std::optional<PooledLiterals> &reused = State().reused;
  if (!reused || !FindPooled(pool, literal, *reused, offset))
    return false;
  reused->from = uint16_t(offset + literal.size());
  return true;
}

uint16_t AddToPool(std::string_view literal) {
  LiteralPoolLimits &limits = State().pool;
  StringPool &pool = FunctionStringPool();
  uint16_t offset = pool.count;
  if (TakeReusedLiteral(pool, literal, offset))
    return offset;
  if (limits.merging && FindPooled(pool, literal, {0, pool.count}, offset))
    return offset;
  pool.bytes.resize(pool.count);
  for (const char c : literal) {
    if (pool.count + uint32_t(1) >= limits.capacity) {
      // The literal stays cut in the pool; the compile fails on it anyway.
      if (!limits.fullReported)
        CompileError<kMsgStringPoolFull>();
      limits.fullReported = true;
      pool.full = true;
      break;
    }
    pool.bytes.push_back(uint8_t(c));
    ++pool.count;
  }
  return offset;
}

} // namespace

LiteralPoolLimits &LiteralPool() { return State().pool; }

void ResetStringPool(uint32_t capacity) {
  State().pool.capacity = capacity;
  State().pool.fullReported = false;
  FunctionStringPool() = {};
}

void RegisterStringPoolCodeState() {
  State().fullReportedAtSavePoints.clear();
  RegisterCodeStateParticipant({CodeStateSide::kStatement,
                                [] { State().fullReportedAtSavePoints.push_back(State().pool.fullReported); },
                                [] {
                                  if (!State().fullReportedAtSavePoints.empty())
                                    State().pool.fullReported = State().fullReportedAtSavePoints.back();
                                },
                                [] {
                                  if (!State().fullReportedAtSavePoints.empty())
                                    State().fullReportedAtSavePoints.pop_back();
                                }});
}

uint16_t StringPoolFill() { return FunctionStringPool().count; }

PooledLiteralsReused::PooledLiteralsReused(PooledLiterals literals) : saved_(State().reused) {
  State().reused = literals;
}

PooledLiteralsReused::~PooledLiteralsReused() { State().reused = saved_; }

char *ReadDelimitedText(char *buffer, uint16_t size, char delimiter) {
  LiteralMode literal;
  size_t room = size ? size - 1u : 0;
  char *out = buffer;
  while (!AtTextEnd(delimiter)) {
    const bool pair = IsLeadByte(Cursor().Peek()) && Cursor().PeekAhead(1) != 0;
    if (room < (pair ? 2u : 1u)) {
      CompileWarningSerious<kMsgTextTooLong>();
      while (!AtTextEnd(delimiter))
        ReadEscapedChar();
      break;
    }
    if (pair) {
      // The second byte of a double-byte character is no escape.
      *out++ = ConsumeChar();
      *out++ = ConsumeChar();
      room -= 2;
    } else {
      *out++ = char(ReadEscapedChar());
      --room;
    }
  }
  if (delimiter && Cursor().Peek() == delimiter)
    ConsumeChar();
  *out++ = 0;
  return out;
}

uint16_t CompileStringLiteral(ValueRecord &value) {
  SkipBlanksAcrossLines();
  if (Cursor().Peek() != '"')
    return 0;
  ConsumeChar();
  std::vector<char> &scratch = State().scratch;
  const size_t rest = std::strlen(Cursor().Rest()) + 1;
  if (rest > scratch.size())
    scratch.assign(std::max(rest, kScratchBytes), 0);
  const char *end = ReadDelimitedText(scratch.data(), uint16_t(std::min<size_t>(scratch.size(), UINT16_MAX)), '"');
  const uint16_t length = uint16_t(end - scratch.data());
  State().last.assign(scratch.data(), length);

  uint16_t offset = 0;
  // The declarations a watch reads again emit nowhere: their literals would
  // only take room in the pool that the watch code is emitted with.
  if (Output().codeMode != CodeOutputMode::kWatchSetup)
    offset = AddToPool(LastStringLiteral());
  value = {};
  InitValueRecord(value, ValueStorage::kStatic, BasicType::kChar, kLevelArray, StringLiteralSymbol(), 0, nullptr, 0, 0);
  value.poolOffset = offset;
  value.length = length;
  if (scratch.size() > 2 * kScratchBytes)
    scratch.assign(kScratchBytes, 0);
  return length;
}

std::string_view LastStringLiteral() { return State().last; }

void ResetStringLiterals() {
  State() = {};
  ResetStringPool(kDefaultPoolBytes);
}

} // namespace tsw
