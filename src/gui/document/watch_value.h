#pragma once

#include "foundation/type_code.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a watch's value looks like in the watch pane: the 10-byte record the
// board's ReturnWatchValue stores, the type the record describes, the value
// as the user reads it, and the line that puts expression, type and value
// in their columns. No window and no board: the pane and the evaluation
// hand in the bytes.
namespace tsw::gui {

inline constexpr size_t kWatchResultSize = 10;
using WatchResultBytes = std::array<uint8_t, kWatchResultSize>;

// The declarator word: four bits a level from the lowest; the two low bits
// of a level say what it is, bit 2 makes it const. The first level without
// a kind ends the declarator, and its const bit is the base type's.
enum class DeclaratorLevel : uint8_t { kNone = 0, kArray = 1, kPointer = 2, kFunction = 3 };
inline constexpr uint32_t kLevelKindMask = 0x3;
inline constexpr uint32_t kLevelConstBit = 0x4;
inline constexpr size_t kMaxDeclaratorLevels = 8;

struct WatchResult {
  uint8_t size = 0;
  uint8_t typeCode = 0;
  uint32_t declarator = 0;
  uint32_t value = 0;
};

// Low byte first, as the board stores it; a value wider than 4 bytes (a
// structure) carries no value.
WatchResult DecodeWatchResult(const WatchResultBytes &bytes);

// ReturnWatchValue never stores type code 0: a record of that code holds no
// value. A run-time check that gave the watch up leaves the code of its
// run-time error in the value's low byte; a fragment that stored nothing
// leaves 0 there.
inline bool CarriesValue(const WatchResult &result) { return result.typeCode != 0; }
inline std::optional<uint8_t> WatchFaultCode(const WatchResult &result) {
  if (CarriesValue(result) || uint8_t(result.value) == 0)
    return std::nullopt;
  return uint8_t(result.value);
}

// Structure codes all read as one type, the first structure's.
inline uint8_t CappedTypeCode(uint8_t code) {
  return TypeCode::FromRaw(code).IsStructure() ? TypeCode::kFirstStructureCode : code;
}

// "unsigned int", "const char *", "struct point *", "int []"...; `structTag`
// names a structure type.
std::string WatchTypeText(const WatchResult &result, std::string_view structTag = {});

// A char pointer: its value shows the text it points to.
bool ShowsPointedText(const WatchResult &result);

// The value column of an evaluated watch. `pointedText` holds the bytes a
// char pointer points to, as read from the board.
std::string WatchValueText(const WatchResult &result, std::string_view pointedText = {});

// A character or string as C source would write it, quotes included. A
// string ends at its NUL; one cut before it (no NUL among the bytes read,
// its text past 32 bytes or wider than `width`) shows "..." in place of its
// closing quote.
std::string QuoteTargetChar(uint8_t c);
std::string QuoteTargetString(std::string_view bytes, size_t width = SIZE_MAX);

// How far a watch got: a value, nothing to show, or the reason there is
// none.
enum class WatchStatus : uint8_t { kValue = 0, kNoValue = 1, kNotAvailable = 2, kTargetBusy = 3 };
// The value column for a status without a value.
std::string WatchStatusText(uint8_t status);

// Expression, type and value in columns of 30, 16 and 29.
std::string FormatWatchLine(std::string_view expression, std::string_view type, std::string_view value);

} // namespace tsw::gui
