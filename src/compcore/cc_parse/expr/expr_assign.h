#pragma once

#include "compcore/cc_gen/value_record.h"

#include <cstdint>
#include <string>

class AST;

// The assignment level above the conditional: "=" and the ten compound
// forms, grouped to the right.
namespace tsw {

// Consumes an assignment operator at the cursor: true, with `op` the
// arithmetic part ("" for "=", "+" for "+=", "<<" for "<<="); false and
// nothing consumed otherwise ("==" and "<=" are none).
bool ScanAssignmentOperator(std::string &op);

// The store of the right-hand side at the cursor into `destination`, which
// then describes the assignment's value.
// `node` is the right-hand side's tree, or null.
void CompileAssignment(ValueRecord &destination, const std::string &op, bool valueUsed, AST *node);

} // namespace tsw
