#pragma once

#include "compcore/cc_parse/grammar_entries.h"
#include "foundation/type_code.h"

#include <cstdint>

// The declaration parser: qualifiers, storage classes and base types, the
// declarators of one declaration turned into symbols and storage, and the
// parameters of function definitions.
namespace tsw {

// The declarations at the cursor; 0 when nothing there is one. A top-level
// declaration without a type is reported and passed over.
uint16_t ParseDeclaration(int level);
// The base type at the cursor, BasicType::kNone when none.
TypeCode ParseBaseType();

// The bytes of the locals declared by the last ParseDeclaration at level 0.
int32_t LocalsTotal();

void ResetDeclarationModule();

} // namespace tsw
