#pragma once

#include "compcore/cc_stab/type_code.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What the declaration parser needs of the initializer compiler and the
// function compiler (the code generator it calls itself). The default
// compiles nothing.
namespace tsw {

class DeclarationBackEnd {
public:
  virtual ~DeclarationBackEnd() = default;

  // The storage of a global or static object: its initializer (after "="
  // when `hasInitializer`) compiled into initialized data, or zero bytes of
  // root data without one. May fill an empty outermost dimension from the
  // initializer's count. The object's address, packed. The default is the
  // initializer compiler's.
  virtual uint32_t EmitInitializer(uint32_t declarator, TypeCode type, std::vector<uint16_t> &dimensions,
                                   bool hasInitializer);

  // The function compiler. A definition when a body follows the declarator
  // (`declaratorResult` 2: the parameters stand at the cursor); true when it
  // compiled a body, false for a mere prototype. Inside a body a function
  // may only be declared: true when a body was there and refused.
  virtual bool CompileFunctionBody(int declaratorResult, TypeCode baseType, int16_t storageClass, uint16_t memoryCode) {
    (void)declaratorResult, (void)baseType, (void)storageClass, (void)memoryCode;
    return false;
  }
};

// Null installs the default.
void SetDeclarationBackEnd(DeclarationBackEnd *backEnd);
DeclarationBackEnd &DeclBackEnd();

} // namespace tsw
