#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// String literals and the delimited texts the directives take. The text of
// the last literal stays readable (the initializers copy it into data); in
// program and watch-code output it also goes into the string pool, which the
// code generator emits after the function as its literals' data.
namespace tsw {

struct ValueRecord;

// The bounds of the function's string pool (the code generator keeps its
// bytes and emits them after the function).
struct LiteralPoolLimits {
  uint32_t capacity = 0;     // the configured "lit" bytes
  bool fullReported = false; // 456 once per compile
  // A literal equal to the tail of a pooled string shares its bytes.
  bool merging = false;
};
LiteralPoolLimits &LiteralPool();
// Empties the pool for a compile, `capacity` bytes large.
void ResetStringPool(uint32_t capacity);
// Makes the pool's state a participant of the statement snapshot: a
// statement compiled again in the following origin reports a full pool
// again, as the report of its first attempt went with that attempt. Once
// per reset of the code-state module.
void RegisterStringPoolCodeState();

// The bytes of the function's pool from `from` up to `to`: the literals a
// piece of text pooled when it was compiled.
struct PooledLiterals {
  uint16_t from = 0;
  uint16_t to = 0;
};
// How far the function's pool is filled.
uint16_t StringPoolFill();
// While it lives, the text compiled a second time (a loop's test, in front
// of the body and again behind it) names the literals its first compile
// pooled, in their order: one literal of the source has one address, and
// takes its room in the pool once.
class PooledLiteralsReused {
public:
  explicit PooledLiteralsReused(PooledLiterals literals);
  ~PooledLiteralsReused();
  PooledLiteralsReused(const PooledLiteralsReused &) = delete;
  PooledLiteralsReused &operator=(const PooledLiteralsReused &) = delete;

private:
  std::optional<PooledLiterals> saved_;
};
// Back to program start: no literal read, the pool of the default size.
void ResetStringLiterals();

// A string literal after blanks: its length with the terminator, or 0 when
// none stands there. The record is the char array of the string-literal
// symbol with the literal's pool offset and length.
uint16_t CompileStringLiteral(ValueRecord &value);
// The bytes of the last literal, its terminator included.
std::string_view LastStringLiteral();

// Reads literal text with escapes up to the delimiter (for 0: up to a blank)
// or the line's end into `buffer` of `size` bytes, zero-terminated; one past
// the terminator. A longer text is cut (455) and its rest skipped.
char *ReadDelimitedText(char *buffer, uint16_t size, char delimiter);

} // namespace tsw
