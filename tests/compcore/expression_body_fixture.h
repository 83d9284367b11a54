#pragma once

#include "compcore/cc_gen/code_output.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/source_cursor.h"
#include "compcore/cc_parse/decl/cc_decl_backend.h"
#include "compcore/cc_parse/stmt/function_body.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_rom/shadow_image.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/decode_check.h"
#include "compcore/program_compile_fixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Function bodies compiled by the product's assembly on the Z180, placed
// where a test can run them: whole functions through the product's own
// function compiler.
namespace tsw::testing {

struct CompiledBody {
  ADDR24 start, end;
  // The routine each call still waiting for its label names, by the
  // offset of its address in the body.
  std::map<size_t, std::string> routineAt;
};

// The bodies' code goes where the test runs it, by an origin of their own
// read by the real origin parser, in place of the one the driver makes for
// the Z180's root code ("$rootcode") over the memory map; an origin the
// program placed its code by stays.
inline void AttachTestCodeOrigin(uint16_t address) {
  constexpr const char *kTestOrigin = "exprcode";
  const OriginDirective *origin = Caches().rootCode->AttachedOrigin();
  if (origin && (origin->name == kTestOrigin || origin->name.rfind('$', 0) != 0))
    return;
  LogicalLineBuffer saved = CurrentLogicalLine();
  const size_t cursor = Cursor().Index();
  const std::string text = fmt::format("{} 0 {:#06x} 0x2000 apply", kTestOrigin, address);
  InstallLogicalLine({text, std::vector<uint16_t>(text.size() + 1, 1), std::vector<uint16_t>(text.size() + 1, 1)}, 0);
  constexpr int32_t kRootCodeOrigin = 1;
  ParseOriginDirective(kRootCodeOrigin, Caches().rootCode);
  InstallLogicalLine(std::move(saved), cursor);
  Caches().currentCode = Caches().rootCode;
}

inline void NoteRoutineSites(CompiledBody &body) {
  for (const std::string &label : PendingLabelList()) {
    const BRFixupRec *record = FindGlobalLabel(label);
    for (const auto &item : record ? record->pending : std::vector<std::shared_ptr<BRFixupItem>>{}) {
      const ADDR24 at = Addr24FromLong(item->patchAddress);
      if (at.logical >= body.start.logical && at.logical < body.end.logical)
        body.routineAt[size_t(at.logical - body.start.logical)] = label;
    }
  }
}

// The product's own function compiler, with the code placed as above.
class PlacedFunctionBodies : public FunctionCompilerBackEnd {
public:
  bool CompileFunctionBody(int declaratorResult, TypeCode baseType, int16_t storageClass,
                           uint16_t memoryCode) override {
    AttachTestCodeOrigin(originAddress);
    CompiledBody body;
    body.start = Caches().currentCode->Current();
    const bool compiled =
        FunctionCompilerBackEnd::CompileFunctionBody(declaratorResult, baseType, storageClass, memoryCode);
    body.end = Caches().currentCode->Current();
    if (compiled) {
      NoteRoutineSites(body);
      bodies.push_back(body);
    }
    return compiled;
  }

  std::vector<CompiledBody> bodies;
  uint16_t originAddress = 0x2000;
};

} // namespace tsw::testing
