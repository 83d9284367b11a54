#include "compcore/cc_go/cc_cfg.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_in/cc_brackets.h"
#include "compcore/cc_in/cc_memmap.h"
#include "compcore/cc_mod/cc_mod.h"
#include "compcore/cc_parse/expr/expr_strings.h"
#include "compcore/cc_gen/segchain.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_stab/cc_bios.h"
#include "compcore/cc_stab/cc_stab.h"
#include "foundation/msgcatalog.h"
#include "foundation/msgnumbers.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "platform/atomicfile.h"
#include "platform/notify.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/pool.h"
#include "platform/profile.h"
#include "platform/readfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace tsw {

#define E(key, fmt, def)                                                                                               \
  { fmt, &CompilerSettings::key, def }
const CompilerConfigEntry CompilerConfigTable[kCompilerConfigEntries] = {
    E(error, "error = %hd\n", 1),     E(index, "index = %hd\n", 1),     E(ptr, "ptr   = %hd\n", 1),
    E(stack, "stack = %hd\n", 0),     E(size, "size  = %hd\n", 0),      E(warn, "warn  = %hd\n", 2),
    E(lit, "lit   = %hd\n", 15000),   E(mac, "mac   = %hd\n", 0),       E(sym, "sym   = %hd\n", 4000),
    E(ustk, "ustk  = %hx\n", 0x800),  E(astk, "astk  = %hx\n", 0xD0),   E(heap, "heap  = %hx\n", 0),
    E(free, "free  = %hx\n", 0),      E(logr, "logr  = %hx\n", 2),      E(logx, "logx  = %hx\n", 0xE),
    E(logxs, "logxs = %hx\n", 0x600), E(logrs, "logrs = %hx\n", 0xA00), E(roms, "roms  = %hx\n", 2),
    E(rome, "rome  = %hx\n", 0xF),    E(romx, "romx  = %hx\n", 0xB),    E(romg, "romg  = %hx\n", 0),
    E(ramcfg, "ramcfg= %hd\n", 1),    E(rams, "rams  = %hx\n", 0x80),   E(rame, "rame  = %hx\n", 0xA0),
    E(ramx, "ramx  = %hx\n", 0xC),    E(ramg, "ramg  = %hx\n", 0),      E(romc, "romc  = %hx\n", 0),
    E(tcprot, "tcprot= %hd\n", 1),    E(tcdmtn, "tcdmtn= %hd\n", 1),    E(tcptr, "tcptr = %hd\n", 1),
    E(cchexf, "cchexf= %hd\n", 0),    E(ccsvrm, "ccsvrm= %hd\n", 0),
};
#undef E

namespace {

constexpr size_t kConfigLineBytes = 80; // 79 characters and the terminator
constexpr uint32_t kNamePoolBytesPerSymbol = 33;
constexpr uint32_t kMaxNamePoolBytes = 65280;
constexpr uint32_t kMinLocalHashSlots = 128;

struct ConfigState {
  bool tablesSized = false;
  CompilerTableSizes sizes;
  plat::MEM_POOL countedPool = nullptr;
  uint32_t countedAllocations = 0;
  std::vector<void (*)()> tableHooks;
};

ConfigState &State() {
  static ConfigState s;
  return s;
}

void ResetErrorCounters() {
  CompileErrorCount() = 0;
  CompileWarningCount() = 0;
  ErrorSuppression() = 0;
}

bool IsHexEntry(const CompilerConfigEntry &entry) {
  return std::string_view(entry.format).find("%hx") != std::string_view::npos;
}

// The key of an entry: its format up to the first blank or '='.
std::string_view EntryKey(const CompilerConfigEntry &entry) {
  std::string_view format(entry.format);
  return format.substr(0, format.find_first_of(" ="));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
// By their codes, whatever the locale: the file is read alike everywhere.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// What no text holds; a text in UTF-8 may hold any other byte.
bool IsControlByte(char c) {
  constexpr unsigned char kFirstPrintable = 0x20, kDelete = 0x7F;
  const auto code = static_cast<unsigned char>(c);
  return (code < kFirstPrintable && !IsBlank(c) && c != '\n') || code == kDelete;
}

// What a decimal value may be: a signed or an unsigned 16-bit number. A
// hexadecimal one is unsigned.
constexpr int64_t kLowestDecimal = INT16_MIN, kLowestHex = 0, kHighest = UINT16_MAX;
constexpr int kDecimalBase = 10, kHexBase = 16;
constexpr char kCommentMark = '#';

// A line of tsw.cfg as the reader takes it.
struct ConfigLine {
  enum class Kind : uint8_t {
    kNothing,    // blank, or a comment
    kValue,      // a key's line that gives it a value
    kNoNumber,   // a key's line that gives no plain whole number
    kOutOfRange, // a key's line whose number does not fit 16 bits
    kNoKey,      // a line that starts with no key
  };
  Kind kind = Kind::kNothing;
  const CompilerConfigEntry *entry = nullptr;
  uint16_t value = 0;
  // A key's line from its key to the end of its value: a line written anew
  // keeps what stands before and after (the blanks, a comment).
  size_t settingStart = 0, settingEnd = 0;
};

// The value of a key's line, as its entry reads it.
ConfigLine::Kind ReadValue(std::string_view text, const CompilerConfigEntry &entry, uint16_t &value) {
  const bool hex = IsHexEntry(entry);
  // C's prefix of a hexadecimal number, which a hexadecimal key has always
  // taken.
  if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  const int base = hex ? kHexBase : kDecimalBase;
  const std::optional<int64_t> number = plat::ParseWholeNumber(text, INT64_MIN, INT64_MAX, base);
  if (!number) {
    // More digits than any number holds still make a number, out of range.
    const std::string_view digits = text.substr(!text.empty() && (text[0] == '-' || text[0] == '+'));
    const bool allDigits = !digits.empty() && std::ranges::all_of(digits, [hex](char c) {
      return hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c));
    });
    return allDigits ? ConfigLine::Kind::kOutOfRange : ConfigLine::Kind::kNoNumber;
  }
  if (*number < (hex ? kLowestHex : kLowestDecimal) || *number > kHighest)
    return ConfigLine::Kind::kOutOfRange;
  value = uint16_t(*number);
  return ConfigLine::Kind::kValue;
}

// A line's first word names its key, in any case and after any blanks;
// an equals sign and the value follow, with blanks between or none. The
// value ends at a blank, a '#' or the line's end: what stands there
// directly ("5x", "1.9", "0x1" for a decimal key) is part of it and makes
// it no number, so that no line is taken for less than it says. What
// follows the value is a comment, as is a line that starts with '#'.
ConfigLine ReadConfigLine(std::string_view text) {
  ConfigLine line;
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at]))
    ++at;
  if (at == text.size() || text[at] == kCommentMark)
    return line;
  size_t wordEnd = at;
  while (wordEnd < text.size() && IsWordChar(text[wordEnd]))
    ++wordEnd;
  const std::string_view word = text.substr(at, wordEnd - at);
  const auto entry = std::ranges::find_if(
      CompilerConfigTable, [word](const CompilerConfigEntry &e) { return plat::EqualNoCase(EntryKey(e), word); });
  if (word.empty() || entry == std::end(CompilerConfigTable)) {
    line.kind = ConfigLine::Kind::kNoKey;
    return line;
  }
  line.entry = &*entry;
  line.settingStart = at;
  at = wordEnd;
  while (at < text.size() && IsBlank(text[at]))
    ++at;
  const bool equals = at < text.size() && text[at] == '=';
  if (equals) {
    ++at;
    while (at < text.size() && IsBlank(text[at]))
      ++at;
  }
  size_t valueEnd = at;
  while (valueEnd < text.size() && !IsBlank(text[valueEnd]) && text[valueEnd] != kCommentMark)
    ++valueEnd;
  // Without its equals sign the line is not read on: all of it but its
  // end goes when the line is written anew.
  line.settingEnd = equals ? valueEnd : text.size() - (text.ends_with('\r') ? 1 : 0);
  line.kind = equals ? ReadValue(text.substr(at, valueEnd - at), *entry, line.value) : ConfigLine::Kind::kNoNumber;
  return line;
}

// The line that writes an entry's value.
std::string EntryLine(const CompilerConfigEntry &entry, uint16_t value) {
  char line[kConfigLineBytes];
  std::snprintf(line, sizeof line, entry.format, static_cast<unsigned short>(value));
  return line;
}

std::string TableText(const CompilerSettings &values) {
  std::string text;
  for (const CompilerConfigEntry &entry : CompilerConfigTable)
    text += EntryLine(entry, values.*entry.variable);
  return text;
}

} // namespace

CompilerConfigFile ReadCompilerConfigFile(const std::string &path) {
  CompilerConfigFile file;
  for (const CompilerConfigEntry &entry : CompilerConfigTable)
    file.values.*entry.variable = entry.defaultValue;
  plat::FileText read = plat::ReadWholeFile(path, plat::kLargestListFile);
  file.fault = read.fault;
  if (!read.Read())
    return file;
  file.text = std::move(read.text);
  if (const size_t control = std::ranges::find_if(file.text, IsControlByte) - file.text.begin();
      control < file.text.size()) {
    const auto line = uint32_t(std::count(file.text.begin(), file.text.begin() + ptrdiff_t(control), '\n') + 1);
    file.refused.push_back({nullptr, line, CompilerConfigFile::Refusal::kNoText});
    return file;
  }
  std::istringstream lines(file.text);
  // Whole lines: the tail of a long comment line is no setting of its own.
  std::string text;
  for (uint32_t number = 1; std::getline(lines, text); ++number) {
    const ConfigLine line = ReadConfigLine(text);
    switch (line.kind) {
    case ConfigLine::Kind::kNothing: break;
    case ConfigLine::Kind::kValue: file.values.*line.entry->variable = line.value; break;
    case ConfigLine::Kind::kNoNumber:
      file.refused.push_back({line.entry, number, CompilerConfigFile::Refusal::kNoNumber});
      break;
    case ConfigLine::Kind::kOutOfRange:
      file.refused.push_back({line.entry, number, CompilerConfigFile::Refusal::kOutOfRange});
      break;
    case ConfigLine::Kind::kNoKey: file.passedOver.push_back(number); break;
    }
  }
  return file;
}

std::string RefusedLineText(const CompilerConfigFile::RefusedLine &line) {
  if (line.why == CompilerConfigFile::Refusal::kNoText)
    return FormatMessage<kMsgConfigNoText>();
  const std::string key(EntryKey(*line.entry));
  if (line.why == CompilerConfigFile::Refusal::kOutOfRange)
    return FormatMessage<kMsgConfigValueRefused>(key);
  return IsHexEntry(*line.entry) ? FormatMessage<kMsgConfigValueNotHex>(key)
                                 : FormatMessage<kMsgConfigValueNotDecimal>(key);
}

void TellConfigFaults(const std::string &path, const CompilerConfigFile &file) {
  if (!file.Usable())
    ShowMessageF(true, GetResourceString(RefusedFileMessage(file.fault)), path);
  if (!file.IsText())
    ShowMessage<kMsgConfigNotTextFile>(true, path, int(file.refused[0].line));
  if (file.refused.empty() || !file.IsText())
    return;
  std::string list;
  for (const CompilerConfigFile::RefusedLine &line : file.refused)
    list += FormatMessage<kMsgConfigLineListed>(int(line.line), plat::WithoutHelpPart(RefusedLineText(line)));
  ShowMessage<kMsgConfigLinesRefused>(true, path, int(file.refused.size()), list);
}

int ReadCompilerConfig(const std::string &path) {
  const CompilerConfigFile file = ReadCompilerConfigFile(path);
  CompilerConfig() = file.values;
  // A file that is not there leaves the defaults; anything else standing
  // there is named with the reason, and the defaults stand too.
  TellConfigFaults(path, file);
  return 0;
}

bool WriteCompilerConfig(const std::string &path) {
  return plat::WriteFileAtomically(path, TableText(CompilerConfig()));
}

std::string WithConfigValues(std::string_view text, const CompilerSettings &values,
                             std::span<const CompilerConfigEntry *const> entries) {
  // A file that is not there yet is written whole, in the table's form.
  if (text.empty())
    return TableText(values);
  std::string out;
  std::vector<bool> written(entries.size(), false);
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const ConfigLine reading = ReadConfigLine(line);
    const auto changed = std::ranges::find(entries, reading.entry);
    if (reading.entry && changed != entries.end()) {
      written[size_t(changed - entries.begin())] = true;
      std::string setting = EntryLine(**changed, values.*(*changed)->variable);
      setting.pop_back();
      out += line.substr(0, reading.settingStart);
      out += setting;
      out += line.substr(reading.settingEnd);
    } else {
      out += line;
    }
    if (end < text.size())
      out += '\n';
  }
  if (!out.empty() && out.back() != '\n')
    out += '\n';
  for (size_t i = 0; i < entries.size(); ++i)
    if (!written[i])
      out += EntryLine(*entries[i], values.*entries[i]->variable);
  return out;
}

std::string MakeIniName(std::string_view fileName) { return plat::ReplaceExtension(fileName, "ini"); }

CompilerTableSizes ComputeCompilerTableSizes(uint16_t sym, uint16_t lit) {
  uint32_t s = sym;
  CompilerTableSizes sizes;
  sizes.symbolRecords = s;
  sizes.symbolHashSlots = s + s / 4;
  sizes.insertUndoEntries = s + s / 4;
  sizes.localHashSlots = std::max(s / 4, kMinLocalHashSlots);
  sizes.namePoolBytes = std::min(kNamePoolBytesPerSymbol * s, kMaxNamePoolBytes);
  sizes.literalPoolBytes = lit;
  return sizes;
}

const CompilerTableSizes &CompilerTables() { return State().sizes; }

void InitCompilerTables() {
  ConfigState &s = State();
  if (!s.tablesSized) {
    s.sizes = ComputeCompilerTableSizes(CompilerConfig().sym, CompilerConfig().lit);
    s.tablesSized = true;
    AllocateSymbolTables(CompilerConfig().sym);
  }
  if (BiosCompileFlag())
    ClearErrorFileNames();
  ResetSymbolTablesForCompile(BiosCompileFlag());
  BiosSymbolsDisabled() = false;
  ClearLibraryLinkMarks();
  // A compile's #memmap and #class pushes and its anymem threshold end
  // with it.
  ResetMemmapModule();
  // A compile after an aborted one starts with empty label tables.
  InitFixupTables();
  ResetErrorCounters();
  ResetStringPool(s.sizes.literalPoolBytes);
  ClearSegChainTables();
  for (void (*hook)() : s.tableHooks)
    hook();
}

void AddCompilerTableHook(void (*hook)()) { State().tableHooks.push_back(hook); }

void ResetCompilerState() {
  // The brackets a compile stopped by #fatal or a full table left open are
  // that compile's, never the next one's to report.
  ResetBracketModule();
  ResetLocalSymbolTable();
  SnapshotSymbolInserts();
  ResetErrorCounters();
}

void *CountedAlloc(size_t size) {
  ConfigState &s = State();
  if (!s.countedPool)
    s.countedPool = plat::MemPoolInit(0);
  ++s.countedAllocations;
  return plat::MemAllocPtr(s.countedPool, size, 0);
}

char *CountedStrDup(std::string_view text) {
  char *copy = static_cast<char *>(CountedAlloc(text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

uint32_t CountedAllocations() { return State().countedAllocations; }

void ReadProfileTable(std::span<ProfileTableEntry> table, const std::string &file) {
  for (ProfileTableEntry &e : table) {
    if (e.type == ProfileEntryType::kString) {
      e.lengthRead =
          e.buffer && e.bufferSize
              ? uint16_t(plat::GetPrivateProfileString(e.section, e.key, e.defaultText, e.buffer, e.bufferSize, file))
              : 0;
    } else if (e.integer) {
      std::string text = plat::GetProfileString(e.section, e.key, "", file);
      *e.integer = text.empty() ? e.defaultInteger : int32_t(std::strtol(text.c_str(), nullptr, 10));
    }
  }
}

void ResetCompilerConfigModule() {
  if (State().countedPool)
    plat::MemPoolFree(State().countedPool);
  State() = ConfigState();
  BiosCompileFlag() = false;
  for (const CompilerConfigEntry &entry : CompilerConfigTable)
    CompilerConfig().*entry.variable = entry.defaultValue;
}

} // namespace tsw
