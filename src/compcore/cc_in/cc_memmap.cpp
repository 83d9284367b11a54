/*
 * Keeps two bounded stacks of defaults, one for function memory and one for local storage class,
 * plus the anymem byte threshold and the memory code of the declaration being parsed, all in one
 * function-local static that ResetMemmapModule replaces. The #memmap and #class directives both go
 * through ParsePushPopDefault, which pushes, pops or overwrites the top entry with a keyword code
 * parsed at the cursor. ParseMemmapKeyword also sets the threshold when a number follows "anymem".
 * ChooseFunctionMemory turns a memory code into the declaration's kAttrXmem bit, comparing root
 * code plus threshold with the BIOS data origin.
 */
#include "compcore/cc_in/cc_memmap.h"
#include "foundation/msgnumbers.h"

#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/diagnostic_raisers.h"
#include "compcore/cc_in/source_cursor.h"
#include "compcore/common/cc_codegen.h"
#include "compcore/common/cc_session.h"

#include <array>

namespace tsw {

namespace {

// Returned by the keyword parsers when no word matched; ParsePushPopDefault replaces it with the
// stack's default code.
constexpr int kNoKeyword = -1;

// Entry 0 is the bottom and is never popped, so Current always reads a valid slot; level counts
// pushes above it and reaches at most kDefaultStackEntries - 1.
struct DefaultStack {
  std::array<uint16_t, kDefaultStackEntries> entries{};
  uint16_t level = 0;
  uint16_t &Current() { return entries[level]; }
};

struct MemmapState {
  DefaultStack memmap;
  DefaultStack storageClass;
  uint32_t anymemThreshold = kDefaultAnymemThreshold;
  uint16_t declarationMemory = kMemmapAnymem;
};

MemmapState &State() {
  static MemmapState s;
  return s;
}

bool MatchAtInput(std::string_view word) { return MatchWordAtInput(word); }

// "push" and "pop" around a keyword; a missing or unknown keyword stores
// the stack's default code.
void ParsePushPopDefault(DefaultStack &stack, uint16_t defaultCode, const std::function<int()> &parseKeyword) {
  SkipSpaces();
  auto keywordOrDefault = [&] {
    int code = parseKeyword();
    return code == kNoKeyword ? defaultCode : uint16_t(code);
  };
  if (MatchWordAtInput("push")) {
    SkipSpaces();
    // With 20 entries the deepest level is 19, so from a fresh state the twentieth push reports an
    // error and leaves the stack unchanged.
    if (stack.level + 1 >= kDefaultStackEntries) {
      CompileError<kMsgStackFull>();
      return;
    }
    // The keyword is parsed only after the depth check, so a refused push leaves its keyword
    // unread at the cursor.
    uint16_t code = keywordOrDefault();
    stack.entries[++stack.level] = code;
  } else if (MatchWordAtInput("pop")) {
    SkipSpaces();
    if (stack.level == 0)
      CompileError<kMsgStackEmpty>();
    else
      --stack.level;
  } else {
    // Without push or pop the keyword overwrites the top entry in place, so an unknown or missing
    // word resets it to the default code.
    stack.Current() = keywordOrDefault();
  }
}

} // namespace

int ParseMemmapKeyword(KeywordMatcher match, const NumberReader &readNumber) {
  if (match("root"))
    return kMemmapRoot;
  if (match("xmem"))
    return kMemmapXmem;
  if (!match("anymem"))
    return kNoKeyword;
  SkipSpaces();
  // Only a digit starts a threshold: "anymem" alone keeps the previous one, and an out-of-range
  // count reports an error yet still returns the anymem code.
  if (IsDigitChar(Cursor().Peek())) {
    int32_t bytes = readNumber();
    if (bytes < 0 || bytes > kMaxAnymemThreshold)
      CompileError<kMsgAnymemRange>();
    else
      State().anymemThreshold = uint32_t(bytes);
  }
  return kMemmapAnymem;
}

int ParseClassKeyword(KeywordMatcher match) {
  if (match("auto"))
    return kClassAutoLocal;
  if (match("static"))
    return kClassStaticLocal;
  return kNoKeyword;
}

bool ParseAsmMemoryKeyword(KeywordMatcher match, const NumberReader &readNumber) {
  int code = ParseMemmapKeyword(match, readNumber);
  if (code == kNoKeyword)
    return false;
  State().declarationMemory = uint16_t(code);
  ChooseFunctionMemory(uint16_t(code));
  return true;
}

void MemmapDirective(const NumberReader &readNumber) {
  ParsePushPopDefault(State().memmap, kMemmapRoot, [&] { return ParseMemmapKeyword(MatchAtInput, readNumber); });
}

void ClassDirective() {
  ParsePushPopDefault(State().storageClass, kClassAutoLocal, [] { return ParseClassKeyword(MatchAtInput); });
}

uint16_t CurrentMemmapDefault() { return State().memmap.Current(); }
uint16_t CurrentClassDefault() { return State().storageClass.Current(); }
void SetDefaultStorageClass(uint16_t storageClass) { State().storageClass.Current() = storageClass; }

// Writes only the top entry of each stack without changing their levels, and clears kAttrUseIx in
// the directive defaults.
void ResetMemmapAndClassDefaults() {
  State().memmap.Current() = kMemmapAnymem;
  State().storageClass.Current() = kClassAutoLocal;
  Attributes().directiveDefaults &= ~kAttrUseIx;
}

uint32_t AnymemThreshold() { return State().anymemThreshold; }
uint16_t &DeclarationMemoryCode() { return State().declarationMemory; }

void ChooseFunctionMemory(uint16_t memmapCode) {
  uint32_t &declaration = Attributes().declaration;
  CodeGenerator &codegen = CodeGen();
  bool xmem;
  // Codes are tested as bits, so the anymem bit wins; otherwise the xmem bit selects extended
  // memory and root (0) clears it.
  if (memmapCode & kMemmapAnymem) {
    // Anymem: extended memory once root code would grow past the threshold
    // towards the start of root data. Summed in 32 bits so a threshold near
    // 65535 cannot wrap back to "fits in root".
    uint32_t rootCode = codegen.CacheAddress(OriginCache::kRootCode).logical;
    // BIOS code always stays in root. Example: root code at 0x6000 plus the default 8192 gives
    // 0x8000, so any data origin below 0x8000 sends the function to extended memory.
    xmem = !codegen.IsBiosCode() && rootCode + AnymemThreshold() > BiosDataOrigin();
  } else {
    xmem = (memmapCode & kMemmapXmem) != 0;
  }
  if (xmem)
    declaration |= kAttrXmem;
  else
    declaration &= ~kAttrXmem;
}

// Replaces the whole state: both stacks return to level 0 with zeroed entries, the threshold to
// 8192 and the declaration code to anymem.
void ResetMemmapModule() { State() = MemmapState{}; }

} // namespace tsw
