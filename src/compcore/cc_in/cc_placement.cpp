/*
 * Handles the code-placement directives: segment chain names and functions, the obsolete absolute
 * code and data origins, and per-cache segment origins, each reading its operands at the cursor
 * and handing them to the code generator. SegmentOriginDirective flushes a cache and notes whether
 * it already had an origin before the generator parses the new one, since the BIOS extended-memory
 * alignment applies only to a first origin. KindOf maps each origin cache to the kind number the
 * generator's origin parser takes.
 */
#include "compcore/cc_in/cc_placement.h"
#include "foundation/msgnumbers.h"

#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/cc_in/directive_services.h"
#include "compcore/common/cc_session.h"

#include <string>

namespace tsw {

namespace {

// The BIOS's first extended-memory code origin starts on a fresh page of
// this size, one page above where its cache stood.
constexpr uint16_t kXmemOriginAlignment = 256;

struct OriginKind {
  OriginCache cache;
  int kind;
};
// Root variables and watch variables share kind 4; a cache missing from this table gets 0 from
// KindOf.
constexpr OriginKind kOriginKinds[] = {
    {OriginCache::kRootCode, 1},     {OriginCache::kXmemCode, 2},     {OriginCache::kWatchCode, 3},
    {OriginCache::kRootConstant, 7}, {OriginCache::kRootVariable, 4}, {OriginCache::kWatchVariable, 4},
};

int KindOf(OriginCache cache) {
  for (const OriginKind &k : kOriginKinds)
    if (k.cache == cache)
      return k.kind;
  return 0;
}

// Reports missingMessage as a non-fatal error when no identifier follows; each caller then skips
// the rest of the line.
bool ReadChainName(std::string &name, PlainDiagnostic missingMessage) {
  SkipSpaces();
  if (ReadIdentifier(name))
    return true;
  CompileError(missingMessage);
  return false;
}

// The BIOS's first extended-memory origin (with pointer checking and the
// IDE's BIOS flag) leaves a page between its cache's old position and its
// code.
void AlignFirstXmemOrigin(bool hadOrigin) {
  CodeGenerator &codegen = CodeGen();
  if (hadOrigin || !codegen.CacheHasOrigin(OriginCache::kXmemCode) || !codegen.IsBiosCode() ||
      !(Attributes().directiveDefaults & kAttrPointerCheck) || !DirectiveShellInUse().IdeBiosFlag())
    return;
  ADDR24 current = codegen.CacheAddress(OriginCache::kXmemCode);
  uint16_t intoPage = current.logical % kXmemOriginAlignment;
  // Example: an address 0x1234 lies 0x34 into its page, so it moves 0xCC to the boundary at 0x1300
  // and one more page to 0x1400; an already aligned 0x1200 moves a single page to 0x1300.
  int32_t advance = (intoPage ? kXmemOriginAlignment - intoPage : 0) + kXmemOriginAlignment;
  codegen.SetCacheEmitAddress(OriginCache::kXmemCode, Addr24Add(current, advance));
}

} // namespace

ADDR24 ParseOriginAddress() {
  int32_t segment = ReadDirectiveExpression();
  int32_t offset = ReadDirectiveExpression();
  // Both values are truncated, the segment to 8 bits and the offset to 16.
  return MakeAddr24(uint8_t(segment), uint16_t(offset));
}

void FuncChainDirective() {
  // The error is only reported; the names are still read and the chain function still added.
  if (BiosCompileFlag() && !BiosFirstFlag() && !DirectiveShellInUse().IsProgramLoaded())
    CompileError<kMsgChainNeedsProgram>();
  std::string chain, function;
  if (ReadChainName(chain, Plain<kMsgChainName>()) && ReadChainName(function, Plain<kMsgChainFunction>()))
    CodeGen().AddSegChainFunction(chain, function);
  SkipToLineEnd();
}

void MakeChainDirective() {
  std::string chain;
  if (ReadChainName(chain, Plain<kMsgChainName>()))
    CodeGen().AddSegChainName(chain);
  SkipToLineEnd();
}

void CorgDirective() {
  CompileWarningSerious<kMsgCorgObsolete>();
  ExpandDirectiveOperand();
  CodeGen().SelectCodeCache(ParseOriginAddress());
  SkipToLineEnd();
}

void DorgDirective() {
  CompileWarningSerious<kMsgDorgObsolete>();
  ExpandDirectiveOperand();
  CodeGen().SetDataEmitAddress(ParseOriginAddress());
  SkipToLineEnd();
}

void SegmentOriginDirective(OriginCache cache) {
  CodeGenerator &codegen = CodeGen();
  codegen.FlushCache(cache);
  // Read after the flush and before parsing, because parsing gives the cache an origin.
  const bool hadOrigin = codegen.CacheHasOrigin(cache);
  codegen.ParseOriginDirective(KindOf(cache), cache);
  if (cache == OriginCache::kXmemCode)
    AlignFirstXmemOrigin(hadOrigin);
}

} // namespace tsw
