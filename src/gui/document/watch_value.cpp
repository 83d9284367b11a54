/*
 * Turns the 10-byte watch record into the type and value text of the watch pane. DecodeWatchResult
 * reads the record low byte first. SplitDeclarator breaks the declarator word into levels, which
 * WatchTypeText builds into a C-style suffix, and WatchValueText picks a format from the
 * declarator and the base type. A char pointer shows the text read from the board through
 * QuoteTargetString, whose cut never splits an escape. FormatWatchLine then pads or cuts
 * expression, type and value into fixed columns, and nothing here keeps state between calls.
 */
#include "gui/document/watch_value.h"

#include "foundation/msgnumbers.h"
#include "foundation/restext.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace tsw::gui {
namespace {

// Indexed by a capped type code, so every structure code reads "struct".
constexpr const char *kBaseTypeNames[] = {"null",   "char",   "int",     "unsigned int", "long",    "unsigned long",
                                          "type 6", "float",  "type 8",  "type 9",       "type 10", "label",
                                          "void",   "type 13", "type 14", "type 15",     "struct"};
// One name for each code up to and including the first structure code, so indexing by
// CappedTypeCode stays inside the table.
static_assert(std::size(kBaseTypeNames) == size_t(TypeCode::kFirstStructureCode) + 1);

// A string's quoted text is cut once it has passed this many bytes.
constexpr size_t kQuotedStringLimit = 32;
// Stands for a closing quote where a string's text goes on past what is
// shown.
constexpr std::string_view kCutMark = "...";
// The width of a char pointer's text in the value column.
constexpr size_t kPointedTextColumn = 20;
// The pane's columns: expression, type, value.
constexpr size_t kExpressionColumn = 30, kTypeColumn = 16, kValueColumn = 29;

// The levels are kept in the order the word holds them, lowest nibble first, which is innermost
// first for WatchTypeText.
struct Declarator {
  std::vector<uint8_t> levels; // lowest first, each a nibble with its const bit
  bool constBase = false;
};

// Reads at most kMaxDeclaratorLevels nibbles and stops at the first one whose kind is none; that
// nibble's const bit becomes the base's. For word 0x42, nibble 2 is a pointer and nibble 4 has no
// kind but the const bit, which gives levels {2} and a const base. When all eight nibbles have a
// kind, no end nibble is read and constBase stays false.
Declarator SplitDeclarator(uint32_t word) {
  Declarator d;
  for (size_t i = 0; i < kMaxDeclaratorLevels; ++i, word >>= 4) {
    const uint8_t level = uint8_t(word & 0xF);
    if ((level & kLevelKindMask) == uint32_t(DeclaratorLevel::kNone)) {
      d.constBase = (level & kLevelConstBit) != 0;
      break;
    }
    d.levels.push_back(level);
  }
  return d;
}

DeclaratorLevel KindOf(uint8_t level) { return DeclaratorLevel(level & kLevelKindMask); }

// snprintf returns the length it would have written, so output past 95 characters is cut to what
// the 96-byte buffer holds, and an encoding error gives an empty string.
std::string Printf(const char *format, auto... args) {
  char buffer[96];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  return std::string(buffer, n < 0 ? 0 : std::min(size_t(n), sizeof buffer - 1));
}

// Left-aligned in exactly `width` characters, cut when longer.
void AppendColumn(std::string &line, std::string_view text, size_t width) {
  // A text shorter than the width gets spaces after it, so the column is always exactly `width`
  // wide; for example, "unsigned long *" in 16 gets one space.
  const size_t shown = std::min(text.size(), width);
  line.append(text.substr(0, shown));
  line.append(width - shown, ' ');
}

// Bytes 7 to 13 become letter escapes (10 gives \n, 13 gives \r), quotes and the backslash get a
// backslash, and printable ASCII stays as it is. Any other byte becomes two upper-case hex digits,
// for example 0xE9 becomes \xE9.
void AppendEscaped(std::string &out, uint8_t c) {
  static constexpr char kControlLetters[] = "abtnvfr"; // 7 to 13
  if (c >= 7 && c <= 13) {
    out += '\\';
    out += kControlLetters[c - 7];
  } else if (c == '"' || c == '\'' || c == '\\') {
    out += '\\';
    out += char(c);
  } else if (c >= 0x20 && c < 0x7F) {
    out += char(c);
  } else {
    out += Printf("\\x%02X", unsigned(c));
  }
}

} // namespace

// Byte 0 is the size, byte 1 the type code, bytes 2 to 5 the declarator and bytes 6 to 9 the
// value. The loop shifts in the highest byte first, so value bytes 34 12 00 00 give 0x1234.
WatchResult DecodeWatchResult(const WatchResultBytes &bytes) {
  WatchResult r;
  r.size = bytes[0];
  r.typeCode = bytes[1];
  for (int i = 3; i >= 0; --i) {
    r.declarator = r.declarator << 8 | bytes[2 + i];
    r.value = r.value << 8 | bytes[6 + i];
  }
  // A record wider than four bytes keeps no value, whatever its value bytes hold.
  if (r.size > 4)
    r.value = 0;
  return r;
}

// Array levels append "[]" and pointer levels prepend "*". Function levels wrap the suffix in
// parentheses, adding "()" only right after a pointer, so pointer then function gives "(*)()". The
// result is an optional "const ", the base name, a struct tag, then a blank and the suffix.
std::string WatchTypeText(const WatchResult &result, std::string_view structTag) {
  const Declarator d = SplitDeclarator(result.declarator);
  std::string suffix;
  bool afterPointer = false;
  for (uint8_t level : d.levels) {
    switch (KindOf(level)) {
    case DeclaratorLevel::kArray: suffix += "[]"; break;
    case DeclaratorLevel::kPointer:
      suffix = "*" + suffix;
      if (level & kLevelConstBit)
        suffix += " const ";
      break;
    case DeclaratorLevel::kFunction: suffix = "(" + suffix + (afterPointer ? ")()" : ")"); break;
    case DeclaratorLevel::kNone: break;
    }
    // Only the level just before a function counts, so afterPointer is reset on every level.
    afterPointer = KindOf(level) == DeclaratorLevel::kPointer;
  }
  // Capping keeps any structure code inside kBaseTypeNames.
  const uint8_t code = CappedTypeCode(result.typeCode);
  std::string text = d.constBase ? "const " : "";
  text += kBaseTypeNames[code];
  // The tag is added only for structures, and only when the caller has one.
  if (TypeCode::FromRaw(code).IsStructure() && !structTag.empty()) {
    text += ' ';
    text += structTag;
  }
  if (!suffix.empty()) {
    text += ' ';
    text += suffix;
  }
  return text;
}

std::string QuoteTargetChar(uint8_t c) {
  std::string out = "'";
  AppendEscaped(out, c);
  return out + "'";
}

// Each byte's escape end is recorded so that a cut can fall only between whole escapes. The loop
// stops at a NUL or once the text written so far passes kQuotedStringLimit.
std::string QuoteTargetString(std::string_view bytes, size_t width) {
  std::string out = "\"";
  // Where the text of each byte ends: a cut keeps escapes whole.
  std::vector<size_t> ends;
  bool ended = false;
  for (char c : bytes) {
    if (c == '\0') {
      ended = true;
      break;
    }
    // out.size() - 1 is the text without the opening quote. The test comes before the append, so
    // the text can pass 32 bytes by one escape.
    if (out.size() - 1 > kQuotedStringLimit)
      break;
    AppendEscaped(out, uint8_t(c));
    ends.push_back(out.size());
  }
  // The closing quote is used only when the NUL was reached and it still fits: the quoted text
  // must be narrower than `width`.
  if (ended && out.size() < width)
    return out + "\"";
  // Keeps the longest run of whole escapes that leaves room for the cut mark, or just the opening
  // quote when none fits. For width 20 and 22 bytes without a NUL, 16 bytes are kept: 1 + 16 + 3 =
  // 20.
  size_t kept = 1;
  for (size_t end : ends)
    if (end + kCutMark.size() <= width)
      kept = end;
  out.resize(kept);
  return out.append(kCutMark);
}

// Compares the raw type code, and requires exactly one level that is a pointer: "char *"
// qualifies, but "char **" and "char []" do not.
bool ShowsPointedText(const WatchResult &result) {
  const Declarator d = SplitDeclarator(result.declarator);
  return TypeCode::FromRaw(result.typeCode) == BasicType::kChar && d.levels.size() == 1 &&
         KindOf(d.levels[0]) == DeclaratorLevel::kPointer;
}

// The checks run in this order: a char pointer, any other declarator, a structure, then the base
// type. Only the low 16 bits of the value serve as an address or an int.
std::string WatchValueText(const WatchResult &result, std::string_view pointedText) {
  const Declarator d = SplitDeclarator(result.declarator);
  const uint8_t code = CappedTypeCode(result.typeCode);
  const unsigned word = result.value & 0xFFFF;
  if (ShowsPointedText(result)) {
    const std::string quoted = QuoteTargetString(pointedText, kPointedTextColumn);
    // The address comes first, then the quoted text padded to 20 columns; QuoteTargetString has
    // already cut the text to that width.
    return Printf("(0x%04X) %-*s", word, int(kPointedTextColumn), quoted.c_str());
  }
  // Pointers, arrays and functions show only their 16-bit address, for example "0x1A2B".
  if (!d.levels.empty())
    return Printf("0x%04X", word);
  // A structure has no value to show, since DecodeWatchResult zeroes any value wider than four
  // bytes.
  if (TypeCode::FromRaw(code).IsStructure())
    return {};
  switch (BasicType(code)) {
  case BasicType::kChar: {
    const uint8_t c = uint8_t(result.value);
    return QuoteTargetChar(c) + Printf(" (0x%02X)", unsigned(c));
  }
  // An int is 16 bits wide here: word 0xFFFF gives "-1 (0xFFFF)".
  case BasicType::kInt: return Printf("%d (0x%04X)", int(int16_t(word)), word);
  case BasicType::kUnsigned: return Printf("%u (0x%04X)", word, word);
  // A long is 32 bits wide: value 0xFFFFFFFF gives "-1 (0xFFFFFFFF)".
  case BasicType::kLong: return Printf("%ld (0x%08lX)", long(int32_t(result.value)), (unsigned long)result.value);
  case BasicType::kUnsignedLong: return Printf("%lu (0x%08lX)", (unsigned long)result.value, (unsigned long)result.value);
  case BasicType::kFloat: {
    float f;
    // The 32-bit value's bits are read as a float.
    std::memcpy(&f, &result.value, sizeof f);
    return Printf("%g", double(f));
  }
  case BasicType::kVoid: return {};
  default: return "????";
  }
}

std::string WatchStatusText(uint8_t status) {
  switch (WatchStatus(status)) {
  case WatchStatus::kValue:
  case WatchStatus::kNoValue: return "????";
  case WatchStatus::kNotAvailable: return GetResourceString(kMsgWatchNotAvailable);
  case WatchStatus::kTargetBusy: return GetResourceString(kMsgWatchTargetBusy);
  }
  return GetResourceString(kMsgAnyLibrary);
}

// The columns take 30 + 1 + 16 + 1 + 29 characters, so every line is 77 characters long.
std::string FormatWatchLine(std::string_view expression, std::string_view type, std::string_view value) {
  std::string line;
  AppendColumn(line, expression, kExpressionColumn);
  line += ' ';
  AppendColumn(line, type, kTypeColumn);
  line += ' ';
  AppendColumn(line, value, kValueColumn);
  return line;
}

} // namespace tsw::gui
