#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compcore/common/cc_session.h"
#include "platform/readfile.h"

// The compiler configuration file "tsw.cfg": limits, run-time checks and
// the memory layout as 16-bit values, one "key = value" line each.
namespace tsw {

struct CompilerConfigEntry {
  const char *format; // recognises a line and writes it
  uint16_t CompilerSettings::*variable;
  uint16_t defaultValue;
};
inline constexpr size_t kCompilerConfigEntries = 32;
extern const CompilerConfigEntry CompilerConfigTable[kCompilerConfigEntries];

inline constexpr char kCompilerConfigName[] = "tsw.cfg";

// What tsw.cfg holds, as its reader takes it, with nothing said to the user.
// A line is blank, a comment (it starts with '#'), or a key's: the key in
// any case, '=' and a whole number in the key's base (a hexadecimal one
// may start with 0x), blanks around them or none; what follows the number
// after a blank or a '#' is a comment.
struct CompilerConfigFile {
  // kMissing: there is no file, and the defaults stand.
  plat::ReadFault fault = plat::ReadFault::kNone;
  std::string text;
  // The defaults, then the value of each line the reader takes.
  CompilerSettings values{};
  // A key's line that gives it no value the compile can take: no plain
  // whole number, or one beyond 16 bits; the key keeps its default. Or
  // the first line that holds a byte no text holds (a control character):
  // then the file is no tsw.cfg, or a damaged one, and none of it is taken.
  enum class Refusal : uint8_t { kNoNumber, kOutOfRange, kNoText };
  struct RefusedLine {
    const CompilerConfigEntry *entry = nullptr; // none for kNoText
    uint32_t line = 0;
    Refusal why = Refusal::kNoNumber;
  };
  std::vector<RefusedLine> refused;
  // The lines that start with no key (a misspelt one): they set nothing.
  std::vector<uint32_t> passedOver;
  bool Usable() const { return fault == plat::ReadFault::kNone || fault == plat::ReadFault::kMissing; }
  bool IsText() const { return refused.empty() || refused.front().why != Refusal::kNoText; }
};
CompilerConfigFile ReadCompilerConfigFile(const std::string &path);
// The compile error a refused line is listed with, its help included.
std::string RefusedLineText(const CompilerConfigFile::RefusedLine &line);
// What the compile cannot take of the file at `path` told in boxes: a file
// that cannot be read with the reason, and its refused lines in one list.
void TellConfigFaults(const std::string &path, const CompilerConfigFile &file);
// Sets every default, then reads `path` when it opens; what it cannot
// take is told (TellConfigFaults). Always 0.
int ReadCompilerConfig(const std::string &path);
// Writes every entry in table order, atomically; false when the file
// cannot be written.
bool WriteCompilerConfig(const std::string &path);
// The text of tsw.cfg `text` with the values of `entries` taken from
// `values`: every line of one of their keys is written anew, those the
// reader refused too, keeping what stands before the key and after the
// value (a comment); one that no line gives is added at the end, and every
// other line stays as the user wrote it. An empty text becomes the whole
// table.
std::string WithConfigValues(std::string_view text, const CompilerSettings &values,
                             std::span<const CompilerConfigEntry *const> entries);

// The profile file that belongs to `fileName` (its extension made "ini").
std::string MakeIniName(std::string_view fileName);

// Table sizes derived from "sym" and "lit" on the first InitCompilerTables.
struct CompilerTableSizes {
  uint32_t symbolRecords = 0;
  uint32_t symbolHashSlots = 0;
  uint32_t insertUndoEntries = 0;
  uint32_t localHashSlots = 0;
  uint32_t namePoolBytes = 0;
  uint32_t literalPoolBytes = 0;
};
CompilerTableSizes ComputeCompilerTableSizes(uint16_t sym, uint16_t lit);
const CompilerTableSizes &CompilerTables();

// The first call sizes the tables (the symbol table from "sym"); every call
// resets them for a compile, the global part too in a BIOS compile.
void InitCompilerTables();
// A module above this one whose tables start afresh with each compile adds
// its reset here, once per assembly; InitCompilerTables runs them last.
void AddCompilerTableHook(void (*hook)());

// The front-end reset just before the compile loop: the local symbols and
// the insert undo list, the error counters. A module with per-compile state
// adds its reset here and to InitCompilerTables, which resets the tables
// for a compile (the global part too in a BIOS compile).
void ResetCompilerState();

// Allocations from the default pool, counted; they live until the module
// is reset.
void *CountedAlloc(size_t size);
char *CountedStrDup(std::string_view text);
uint32_t CountedAllocations();

// One setting of a profile file and where it goes.
enum class ProfileEntryType : uint8_t { kInteger = 0, kString = 1 };
struct ProfileTableEntry {
  const char *key;
  const char *section;
  ProfileEntryType type;
  uint16_t lengthRead = 0; // set for strings
  uint16_t bufferSize = 0; // strings: the buffer's size with its terminator
  int32_t defaultInteger = 0;
  const char *defaultText = "";
  int32_t *integer = nullptr;
  char *buffer = nullptr;
};
// Reads every entry: integers with their default (a value without digits
// reads 0), strings cut to their buffer, with the default string.
void ReadProfileTable(std::span<ProfileTableEntry> table, const std::string &file);

void ResetCompilerConfigModule();

} // namespace tsw
