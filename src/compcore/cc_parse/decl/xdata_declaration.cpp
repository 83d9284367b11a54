#include "compcore/cc_parse/decl/xdata_declaration.h"

#include "compcore/cc_gen/code_output.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/function_tail.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_gen/value_record.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/source_cursor.h"
#include "compcore/cc_parse/expr/expr_strings.h"
#include "compcore/cc_parse/grammar_entries.h"
#include "compcore/cc_parse/stmt/stmt_state.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_codegen.h"
#include "foundation/msgnumbers.h"

#include <array>
#include <string>
#include <vector>

namespace tsw {
namespace {

// Strings an xstring table takes; the one after them is placed with 614
// and later ones are read and dropped.
constexpr size_t kMaxXstrings = 1022;
constexpr uint16_t kMaxXstringBytes = 256; // 255 characters and the zero
constexpr uint32_t kAddressBytes = 4;
// A reference to a symbol in the data; with the bouncer bit for a function
// in extended memory whose entry is not known yet.
constexpr uint16_t kXdataReference = kFixLocal | kFixGlobal;

struct TypeSize {
  TypeCode type;
  uint8_t bytes;
};
constexpr std::array kXdataTypeSizes{
    TypeSize{BasicType::kChar, 1}, TypeSize{BasicType::kInt, 2},          TypeSize{BasicType::kUnsigned, 2},
    TypeSize{BasicType::kLong, 4}, TypeSize{BasicType::kUnsignedLong, 4}, TypeSize{BasicType::kFloat, 4},
};

uint8_t ElementSize(TypeCode type) {
  for (const TypeSize &t : kXdataTypeSizes)
    if (t.type == type)
      return t.bytes;
  return 0;
}

struct XdataReference {
  std::string name;
  uint32_t offset = 0;
  uint16_t flags = kXdataReference;
};

bool Expect(char c, const char *expected) {
  SkipBlanksAcrossLines();
  if (Cursor().Peek() == c) {
    NextInputChar();
    return true;
  }
  CompileError<kMsgExpected>(std::string(expected));
  return false;
}

// After a mistake in the list the rest of it is not read as C: on past
// its closing brace.
void SkipRestOfList() {
  while (Cursor().Peek() != '}' && !(Cursor().EndOfInput() && !Cursor().Peek()))
    if (!NextInputChar() && Cursor().EndOfInput())
      return;
  if (Cursor().Peek() == '}')
    NextInputChar();
}

// Room for the block at the extended-memory code address, or in the origin
// that follows; 433 when none has it, and then nothing is written.
bool AllocateXdata(uint32_t bytes) {
  if (!CacheHasOrigin(OriginCache::kXmemCode)) {
    CompileError<kMsgXmemCodeFull>();
    return false;
  }
  return ReserveXmemCode(bytes);
}

// Writes the block where the extended-memory code goes on; its physical
// address.
uint32_t WriteXdata(const std::vector<uint8_t> &bytes) {
  const uint32_t at = XmemCodePhysical();
  for (uint8_t b : bytes)
    EmitXmemCodeByte(b);
  return at;
}

void AppendLittleEndian(std::vector<uint8_t> &bytes, uint32_t value, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    bytes.push_back(uint8_t(value >> (8 * i)));
}

// After "{": the strings; the table's physical address, 0 after an error.
uint32_t XstringBody() {
  std::vector<uint8_t> strings;
  std::vector<uint32_t> offsets;
  bool failed = false;
  for (bool first = true;; first = false) {
    SkipBlanksAcrossLines();
    if (Cursor().Peek() == '}') {
      NextInputChar();
      break;
    }
    if (!first && !Expect(',', ",")) {
      failed = true;
      SkipRestOfList();
      break;
    }
    SkipBlanksAcrossLines();
    if (Cursor().Peek() != '"') {
      CompileError<kMsgExpected>(std::string("\""));
      failed = true;
      SkipRestOfList();
      break;
    }
    NextInputChar();
    std::array<char, kMaxXstringBytes> text{};
    const char *end = ReadDelimitedText(text.data(), kMaxXstringBytes, '"');
    if (offsets.size() > kMaxXstrings)
      continue;
    if (offsets.size() == kMaxXstrings)
      CompileError<kMsgTooManyXstrings>();
    offsets.push_back(uint32_t(strings.size()));
    strings.insert(strings.end(), reinterpret_cast<const uint8_t *>(text.data()), reinterpret_cast<const uint8_t *>(end));
  }
  if (failed || !AllocateXdata(uint32_t(strings.size())))
    return 0;
  const uint32_t base = WriteXdata(strings);
  if (!AllocateXdata(kAddressBytes * uint32_t(offsets.size())))
    return 0;
  std::vector<uint8_t> table;
  for (uint32_t offset : offsets)
    AppendLittleEndian(table, base + offset, kAddressBytes);
  // The table goes where the room was found, maybe in the next origin.
  return WriteXdata(table);
}

// A symbol's address as the data holds it, when known: root memory, or a
// function in extended memory by its entry.
bool KnownAddress(const SymbolRecord &symbol, uint16_t &address) {
  const ADDR24 at = Addr24FromLong(symbol.address);
  if (at.logical == 0 || at.logical >= ExtWindowStart)
    return false;
  address = at.logical;
  return true;
}

bool IsXmemFunction(const SymbolRecord &symbol) {
  return OutermostLevel(symbol.declarator) == kLevelFunction && Addr24FromLong(symbol.address).logical >= ExtWindowStart;
}

// One element into the bytes; false after its error.
bool XdataElement(std::vector<uint8_t> &bytes, std::vector<XdataReference> &references) {
  StringPool &pool = FunctionStringPool();
  const uint16_t poolFill = pool.count;
  ValueRecord value;
  if (!ReadConstantOperand(value)) {
    CompileError<kMsgNotConstant>();
    return false;
  }
  if (IsStringLiteralSymbol(value.symbol)) {
    // The literal lives in the data, not among the function's strings.
    const std::string_view text = LastStringLiteral();
    bytes.insert(bytes.end(), text.begin(), text.end());
    pool.count = poolFill;
    pool.bytes.resize(poolFill);
    return true;
  }
  if (value.storage == ValueStorage::kConstant && !value.symbol) {
    const uint8_t size = value.declarator == 0 ? ElementSize(value.type) : 0;
    if (size == 0) {
      CompileError<kMsgXdataSizeUnknown>();
      return false;
    }
    AppendLittleEndian(bytes, value.value, size);
    return true;
  }
  if (!value.symbol || value.storage == ValueStorage::kPrimary || value.storage == ValueStorage::kAuto) {
    CompileError<kMsgNotConstant>();
    return false;
  }
  uint16_t address = 0;
  if (KnownAddress(*value.symbol, address)) {
    AppendLittleEndian(bytes, uint16_t(address + value.value), 2);
    return true;
  }
  XdataReference reference{value.symbol->name, uint32_t(bytes.size()), kXdataReference};
  if (IsXmemFunction(*value.symbol))
    reference.flags |= kFixBouncer;
  references.push_back(reference);
  AppendLittleEndian(bytes, value.value, 2);
  return true;
}

// After "{": the elements; where they were written, 0 after an error.
uint32_t XdataBody() {
  std::vector<uint8_t> bytes;
  std::vector<XdataReference> references;
  bool failed = false;
  for (;;) {
    if (!XdataElement(bytes, references)) {
      failed = true;
      // The rest of the list is still read, for its own mistakes.
    }
    SkipBlanksAcrossLines();
    if (Cursor().Peek() == ',') {
      NextInputChar();
      continue;
    }
    if (Cursor().Peek() == '}') {
      NextInputChar();
      break;
    }
    CompileError<kMsgExpected>(std::string(", / {"));
    SkipRestOfList();
    return 0;
  }
  if (failed || !AllocateXdata(uint32_t(bytes.size())))
    return 0;
  const uint32_t at = XmemCodePhysical();
  for (const XdataReference &r : references) {
    const ADDR24 patch = PhysicalToAddr24(at + r.offset);
    const uint32_t known = ReferenceLabel(r.name, Addr24ToLong(patch), r.flags);
    if (known) {
      const uint16_t word = uint16_t(Addr24FromLong(known).logical + (bytes[r.offset] | bytes[r.offset + 1] << 8));
      bytes[r.offset] = uint8_t(word);
      bytes[r.offset + 1] = uint8_t(word >> 8);
    }
  }
  return WriteXdata(bytes);
}

// The name, an unsigned long in root code holding `physical`.
void DefineXdataName(const std::string &name, uint32_t physical) {
  SymbolRecord *symbol = AddSymbol(name, 0, BasicType::kUnsignedLong, 0, kClassGlobal);
  if (!symbol)
    return;
  SelectCodeCache(CacheAddress(OriginCache::kRootCode));
  const ADDR24 here = Caches().currentCode->Current();
  symbol->address = Addr24ToLong(here);
  DefineLabel(name, Addr24ToLong(here), kFixGlobal);
  for (unsigned i = 0; i < kAddressBytes; ++i)
    EmitCodeByte(uint8_t(physical >> (8 * i)));
}

} // namespace

bool XdataDeclaration() {
  if (StatementState().inBody)
    return false;
  const bool xstring = MatchKeyword("xstring");
  if (!xstring && !MatchKeyword("xdata"))
    return false;
  const bool xmemCode = CodeAddressInXmemWindow();
  SkipSpaces();
  std::string name;
  if (!ReadIdentifier(name))
    CompileError<kMsgIdentifierExpected>();
  SkipBlanksAcrossLines();
  uint32_t physical = 0;
  if (Cursor().Peek() == '{') {
    NextInputChar();
    physical = xstring ? XstringBody() : XdataBody();
  } else if (!xstring && Cursor().Peek() == '[') {
    CompileError<kMsgXdataArray>();
    // The bracket form is not read: on to the declaration's end.
    while (Cursor().Peek() && Cursor().Peek() != ';')
      NextInputChar();
  } else {
    CompileError<kMsgExpected>(std::string(xstring ? "{...}" : "{...} / [...]"));
  }
  Expect(';', ";");
  if (!name.empty())
    DefineXdataName(name, physical);
  if (xmemCode)
    SelectCodeCache(CacheAddress(OriginCache::kXmemCode));
  return true;
}

} // namespace tsw
