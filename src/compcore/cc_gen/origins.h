#pragma once

#include "compcore/cc_gen/emit_cache.h"
#include "compcore/common/cc_codegen.h"
#include "foundation/msgnumbers.h"
#include "foundation/addr24.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The origin table: the memory segments the origin directives define (their
// records in emit_cache.h), each bound to the emit cache that fills it and,
// when it fills, continued by the origin that follows it.
namespace tsw {

// The segment's lowest and highest address, by the direction its cache fills.
ADDR24 OriginLowEnd(const OriginDirective &o);
ADDR24 OriginHighEnd(const OriginDirective &o);

// Records keep their addresses while they stay in the table.
const std::vector<std::unique_ptr<OriginDirective>> &OriginTable();
int FindOrigin(const std::string &name);
uint32_t SplitbinCount();

// The emit cache an origin directive names; null while it does not exist.
EmitCache *CacheOf(OriginCache cache);
// Where the cache emits next (0 while it does not exist).
ADDR24 CacheAddress(OriginCache cache);
// False while the cache has the default origin.
bool CacheHasOrigin(OriginCache cache);

// Room for `bytes` in extended-memory code: in its cache's origin, or else
// in the origin that follows that one (433 when neither has it).
bool ReserveXmemCode(uint32_t bytes);
// The physical address of the next byte of extended-memory code; one byte
// put there.
uint32_t XmemCodePhysical();
void EmitXmemCodeByte(uint8_t byte);

// The rest of the directive's line, after the dispatcher flushed `cache`.
void ParseOriginDirective(int32_t kind, EmitCache *cache);
void ActivateOrigin(OriginDirective *record);
// An origin the compile sets up itself where no directive gave `cache`
// one: entered in the table under `name` and made the cache's, emission
// starting at `start`.
OriginDirective *AddImplicitOrigin(const std::string &name, EmitCache *cache, ADDR24 start, uint32_t size);
// Takes those origins away again (the processor changed to one whose
// program places its code by directives); their caches are left without.
void DropImplicitOrigins();
// A program compile starts from the BIOS's origins: those the last program
// compile defined are taken away, their caches left without.
void DropProgramOrigins();
// Detaches every cache and drops every record; the option caches are
// forgotten.
void ClearOriginTable();
// Serious warning 2121 for each origin that starts below the end of one
// placed before it, over logical and then physical addresses.
void CheckOriginOverlaps();
// The table's records ordered by their physical low end.
std::vector<const OriginDirective *> OriginsByPhysicalAddress();

// #begincommon places the root data declared up to #endcommon downward from
// the top of root data, in the free area; #endcommon goes back to where root
// data was and reports 407 when that data ran below the free area.
void BeginCommonData();
void EndCommonData();

// Functions compiled with debug code go to the code cache an origin's
// "debug" option made, those without to the "nodebug" one, once the
// current extended-memory code cache sits in an origin with such an option.
void SwitchXmemCodeCache(bool debug);

void ResetOriginModule();

} // namespace tsw
