#include "compcore/cc_parse/expr/expr_postfix.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_gen/constant_convert.h"
#include "compcore/cc_gen/far_jumps.h"
#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/instructions.h"
#include "compcore/cc_gen/intrinsics.h"
#include "compcore/cc_gen/operand_moves.h"
#include "compcore/cc_gen/operator_lowering.h"
#include "compcore/cc_gen/register_cache.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_gen/value_conversions.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/source_cursor.h"
#include "compcore/cc_parse/decl/cc_struct.h"
#include "compcore/cc_parse/expr/expr_walk.h"
#include "compcore/cc_parse/expr/value_ops.h"
#include "compcore/cc_parse/grammar_entries.h"
#include "compcore/cc_stab/cc_stab.h"
#include "foundation/addr24.h"
#include "foundation/msgnumbers.h"

#include <string>

namespace tsw {

namespace {

// Set on a function whose address the program takes: its far-call stub
// must exist.
constexpr uint8_t kFlagsCAddressTaken = 0x01;

// A function designator's own dimension, before those of the arrays its
// function's result holds.
constexpr uint16_t kDesignatorDimension = 1;

bool IsConstant(const ValueRecord &value) { return value.storage == ValueStorage::kConstant; }

// The bound a subscript can be checked against: the current dimension of an
// array, the bytes of a string literal, its terminating zero among them. An
// unsized array (dimension 0, `extern int a[]`) has none.
bool KnownBound(const ValueRecord &value, uint16_t &bound) {
  if (value.Level() != kLevelArray)
    return false;
  if (value.dimensions && *value.dimensions != 0) {
    bound = *value.dimensions;
    return true;
  }
  if (IsStringLiteralSymbol(value.symbol) && value.length != 0) {
    bound = value.length;
    return true;
  }
  return false;
}

// The run-time bound check: the index in HL, taken unsigned, must lie below
// the bound, else the library's out-of-bounds handler runs. In a watch the
// handler gives the watch up with the error and leaves the program as it
// stands; in the program it ends the program.
void EmitIndexCheck(ValueRecord &index, uint16_t bound) {
  if (index.type != BasicType::kInt && index.type != BasicType::kUnsigned) {
    LoadOperandToValueRegister(index);
    ConvertOperandTo(index, BasicType::kInt, false, 0);
  }
  LoadOperandToValueRegister(index);
  // The check takes DE too. A value waiting in HL was pushed as the index
  // came there; one waiting in DE (a long or a float, in DE:BC) is pushed
  // now, before the exchange writes over it.
  FlushPrimaryRegisterHolding(Reg::DE);
  EmitFixed(Fixed::kExDeHl);
  LoadConstantIntoPair(Reg::HL, int16_t(-int32_t(bound)));
  EmitFixed(Fixed::kAddHlDe);
  EmitFixed(Fixed::kExDeHl);
  EmitConditionalCallNamed(WatchCompileFlag() ? "abound.w" : "abound.e", Condition::kC);
}

// What a member access leaves: the member's own type, levels and
// attributes at the place the record designates.
void TakeMember(ValueRecord &value, const SymbolRecord &member, bool objectModifiable) {
  value.type = member.type;
  value.declarator = member.declarator;
  value.dimensions = member.list.empty() ? nullptr : member.list.data();
  value.flags = uint16_t((value.flags & ~kValueMemoryClassMask) |
                         ((member.flagsA & kSymbolAttrMemoryClass) >> kSymbolAttrMemoryClassShift << kValueMemoryClassShift));
  value.SetLvalue(true);
  value.wasLvalue = 1;
  value.SetModifiable(objectModifiable && (member.flagsB & kFlagsBModifiable));
}

// What a structure's misspelt member stands for once it is reported: an int
// at the structure's start, so that the expression around it goes on as it
// would with a member and raises nothing more for it.
const SymbolRecord &MissingMember() {
  static const SymbolRecord standIn = [] {
    SymbolRecord member;
    member.type = BasicType::kInt;
    member.flagsB = kFlagsBModifiable;
    return member;
  }();
  return standIn;
}

// The member offset added to an address held in HL, by code.
void AddOffsetInRegister(ValueRecord &value, uint16_t offset) {
  if (offset == 0)
    return;
  ValueRecord pointer = value;
  pointer.type = BasicType::kChar;
  pointer.declarator = kLevelPointer;
  pointer.SetLvalue(false);
  ValueRecord step = MakeIntConstantValue(int16_t(offset));
  BeginBinaryOperation("+", pointer, step);
  value.storage = pointer.storage;
}

// A member of a structure a call left on the stack: read where it lies,
// then the whole structure released.
void TakeMemberOfStackStructure(ValueRecord &value, const SymbolRecord &member) {
  const int16_t size = int16_t(ValueStorageSize(value));
  LoadConstantIntoPair(Reg::HL, int16_t(member.definition));
  EmitFixed(Fixed::kAddHlSp);
  ValueRecord loaded = MakeValue(member.type, member.declarator, ValueStorage::kPrimary, true);
  loaded.dimensions = member.list.empty() ? nullptr : member.list.data();
  LoadOperandToValueRegister(loaded);
  EmitStackAdjustAndTrack(size);
  value = loaded;
}

bool IsStructureMember(const SymbolRecord &member) {
  return member.type.IsStructure() && OutermostLevel(member.declarator) == kLevelNone;
}

// The member at its offset in the object the record designates, or read
// from a structure a call left on the stack.
void SelectMember(ValueRecord &value, const SymbolRecord &member, bool throughPointer) {
  const uint16_t offset = member.definition;
  // A member of a const structure is const; what a pointer reaches is not.
  const bool objectModifiable = throughPointer || value.IsModifiable();
  const bool needsCode =
      throughPointer || value.storage == ValueStorage::kPrimary || value.storage == ValueStorage::kStackStruct;
  if (needsCode && !RunTimeCodeAllowed()) {
    TakeMember(value, member, objectModifiable);
    return;
  }
  if (throughPointer) {
    LoadOperandToValueRegister(value);
    AddOffsetInRegister(value, offset);
  } else if (!value.IsLvalue() && value.storage == ValueStorage::kStackStruct) {
    TakeMemberOfStackStructure(value, member);
    return;
  } else if (value.storage == ValueStorage::kPrimary) {
    AddOffsetInRegister(value, offset);
  } else {
    value.value += offset;
  }
  TakeMember(value, member, objectModifiable);
}

// What selects inside a member that is not there, or calls it: further
// members are passed over, and an index or the arguments are compiled for
// their own faults only.
void PassOverSelections(ValueRecord &value) {
  for (;;) {
    const char c = SkipToOperand();
    if (c == '.' || (c == '-' && Cursor().PeekAhead(1) == '>')) {
      ConsumeChar();
      if (c == '-')
        ConsumeChar();
      SkipToOperand();
      std::string name;
      ReadIdentifier(name);
      continue;
    }
    if (c != '[' && c != '(')
      return;
    ConsumeChar();
    const char close = c == '[' ? ']' : ')';
    if (SkipToOperand() != close) {
      CachePrimaryRegister(value, value.IsLvalue());
      ValueRecord inside;
      CompileExpressionList(inside, true, nullptr);
      ForgetPrimaryRegister(value);
    }
    ExpectChar(close);
  }
}

// An intrinsic's name is one only while the program knows it as a function
// it has not defined: the library declares the intrinsics, and a function
// the program defines, or a local, of the same name is the program's own.
bool NamesUndefinedFunction(std::string_view name) {
  if (LookupSymbol(name, false, SymbolTableId::kLocal))
    return false;
  const SymbolRecord *symbol = LookupSymbol(name, false, SymbolTableId::kGlobal);
  return symbol && OutermostLevel(symbol->declarator) == kLevelFunction && symbol->address == 0;
}

enum : uint32_t {
  kIntrinsicMaxInstance = 1,
  kIntrinsicBit = 4,
  kIntrinsicSet = 5,
  kIntrinsicRes = 6,
  kIntrinsicIpset = 17,
  kIntrinsicIpres = 18,
};

struct IntrinsicName {
  const char *name;
  uint32_t code;
  bool corvidOnly;
};
constexpr IntrinsicName kIntrinsics[] = {
    {"CofuncMaxInstance", kIntrinsicMaxInstance, false},
    {"BIT", kIntrinsicBit, false},
    {"bit", kIntrinsicBit, false},
    {"SET", kIntrinsicSet, false},
    {"set", kIntrinsicSet, false},
    {"RES", kIntrinsicRes, false},
    {"res", kIntrinsicRes, false},
    {"ipset", kIntrinsicIpset, true},
    {"ipres", kIntrinsicIpres, true},
};

void CompileMaxInstance(ValueRecord &value) {
  ExpectChar('(');
  SkipToOperand();
  std::string name;
  const SymbolRecord *symbol = nullptr;
  if (ReadIdentifier(name))
    symbol = LookupSymbol(name, false, SymbolTableId::kGlobal);
  const uint16_t instances =
      symbol ? uint16_t((SymbolAttributeWord(*symbol) & kSymbolAttrInstances) >> kSymbolAttrInstancesShift) : uint16_t(0);
  if (instances == 0) {
    CompileError<kMsgBadInstanceArgument>();
    if (name.empty())
      SkipToken();
  }
  ExpectChar(')');
  value = MakeIntConstantValue(int16_t(instances));
}

void CompileBitIntrinsic(BitOperation operation, ValueRecord &value) {
  ConsumeChar();
  ValueRecord address;
  CompileConditional(address);
  ExpectChar(',');
  ValueRecord bit;
  CompileConditional(bit);
  ExpectChar(')');
  ValueRecord result;
  if (RunTimeCodeAllowed())
    CompileIoBitIntrinsic(operation, IoSpace::kMemory, address, bit, result);
  value = MakeValue(operation == BitOperation::kTest ? BasicType::kUnsigned : BasicType::kVoid, 0,
                    ValueStorage::kPrimary, false);
}

} // namespace

void CompileSubscript(ValueRecord &value, AST *indexNode) {
  ConsumeChar();
  ValueRecord index;
  // What is neither indexes nothing: the index is compiled for its own
  // faults, and the element stands for the fault told, once.
  if (value.Level() != kLevelArray && value.Level() != kLevelPointer) {
    if (!value.StandsForToldFault()) {
      const std::string name = ValueSymbolName(value);
      CompileError<kMsgNotSubscriptable>(name.empty() ? std::string("unknown") : name, FormatValueType(value));
    }
    if (!RefuseStructureValue(value, false))
      value = MakeFaultStandIn();
    CompileExpressionList(index, true, indexNode);
    ExpectChar(']');
    return;
  }
  // What a pointer points at may be written whatever the pointer is; an
  // array's elements are as writable as the array.
  const bool throughPointer = value.Level() == kLevelPointer;
  uint16_t bound = 0;
  const bool bounded = KnownBound(value, bound);
  // The base may be in the registers the index needs: it is pushed then.
  // An array's address is its value and is pushed as it is; a pointer
  // whose own address is held (an element or member read from memory) is
  // read first, so that the index is added to the pointer.
  CachePrimaryRegister(value, value.IsLvalue() && value.Level() == kLevelArray);
  CompileExpressionList(index, true, indexNode);
  if (bounded) {
    value.addressSafe = 1;
    if (IsConstant(index)) {
      ConvertConstantTo(index, BasicType::kInt, false, 0);
      if (int16_t(index.value) >= int32_t(bound))
        CompileError<kMsgIndexOutOfBounds>();
    } else if ((Attributes().current & kAttrIndexCheck) && RunTimeCodeAllowed()) {
      EmitIndexCheck(index, bound);
    }
  }
  ForgetPrimaryRegister(value);
  // An element of an array that lies at a known place, at a constant
  // index, lies at a known place too.
  if (IsConstant(index) && value.Level() == kLevelArray && !IsConstant(value) &&
      value.storage != ValueStorage::kPrimary && value.storage != ValueStorage::kStackStruct) {
    ConvertConstantTo(index, BasicType::kInt, false, 0);
    value.value += uint32_t(int32_t(int16_t(index.value)) * int32_t(ArrayDimensionProduct(value)));
  } else if (RunTimeCodeAllowed()) {
    const uint32_t declarator = value.declarator;
    const uint16_t *dimensions = value.dimensions;
    BeginBinaryOperation("+", value, index);
    // The sum is the element's address; the levels stay the base's.
    value.declarator = declarator;
    value.dimensions = dimensions;
    if (value.storage == ValueStorage::kPrimary)
      value.SetLvalue(false);
  }
  DereferenceValue(value);
  if (throughPointer)
    value.SetModifiable(true);
  ExpectChar(']');
}

void CompileMember(ValueRecord &value, bool throughPointer) {
  ConsumeChar();
  if (throughPointer)
    ConsumeChar();
  SkipToOperand();
  std::string name;
  const bool named = ReadIdentifier(name) != 0;
  const bool addressed = value.Level() == kLevelPointer || value.Level() == kLevelArray;
  const bool structure = value.type.IsStructure() && (!value.HasLevel() || addressed);
  const SymbolRecord *member = named && structure ? FindMember(name, value.type) : nullptr;
  // A structure a call left on the stack gives up no structure member.
  const bool structureOnStack = member && !throughPointer && !value.IsLvalue() &&
                                value.storage == ValueStorage::kStackStruct && IsStructureMember(*member);
  if (!member || structureOnStack || throughPointer != value.HasLevel()) {
    if (!value.StandsForToldFault())
      CompileError<kMsgNoSuchMember>();
    // A text that ends the expression is not the missing name.
    if (!named && IsIdentChar(Cursor().Peek()))
      SkipToken();
    // The operator that fits the value takes the member, so that what
    // follows raises nothing more: "." where "->" stands for a structure,
    // "->" for a pointer to one. What selects inside a member that is not
    // there is passed over.
    throughPointer = value.HasLevel();
    if (IsConstant(value)) {
      value = MakeFaultStandIn();
      PassOverSelections(value);
      return;
    }
    if (!member || structureOnStack) {
      SelectMember(value, MissingMember(), throughPointer);
      PassOverSelections(value);
      return;
    }
  }
  SelectMember(value, *member, throughPointer);
}

void CompileFunctionDesignator(ValueRecord &value) {
  value.dimensions = DimensionsUnderNewLevel(value, kDesignatorDimension);
  value.declarator = AddLevel(value.declarator, kLevelArray);
  SymbolRecord *symbol = value.symbol;
  if (!symbol)
    return;
  if (!CodeGenSetup().noBouncers) {
    // Without stubs a root pointer cannot reach code in the window.
    if (Addr24FromLong(symbol->address).logical >= ExtWindowStart)
      CompileError<kMsgFunctionAddressInXmem>(std::string(symbol->name));
  } else {
    symbol->flagsC |= kFlagsCAddressTaken;
  }
}

uint32_t ClassifyIntrinsic(std::string_view name) {
  for (const IntrinsicName &intrinsic : kIntrinsics)
    if (name == intrinsic.name && (!intrinsic.corvidOnly || CurrentCpu() == TargetCpu::Corvid))
      return NamesUndefinedFunction(name) ? intrinsic.code : 0;
  return 0;
}

bool CompileIntrinsicCall(ValueRecord &value) {
  const uint32_t code = value.intrinsic;
  value.intrinsic = 0;
  if (SkipToOperand() != '(')
    return false;
  switch (code) {
  case kIntrinsicMaxInstance:
    CompileMaxInstance(value);
    return true;
  case kIntrinsicBit:
    CompileBitIntrinsic(BitOperation::kTest, value);
    return true;
  case kIntrinsicSet:
    CompileBitIntrinsic(BitOperation::kSet, value);
    return true;
  case kIntrinsicRes:
    CompileBitIntrinsic(BitOperation::kReset, value);
    return true;
  case kIntrinsicIpset:
    ConsumeChar();
    if (const uint16_t level = CompileConstantExpression(); RunTimeCodeAllowed())
      EmitIpset(level);
    ExpectChar(')');
    value = MakeValue(BasicType::kVoid, 0, ValueStorage::kPrimary, false);
    return true;
  case kIntrinsicIpres:
    ConsumeChar();
    ExpectChar(')');
    if (RunTimeCodeAllowed())
      EmitIpres();
    value = MakeValue(BasicType::kVoid, 0, ValueStorage::kPrimary, false);
    return true;
  default:
    return false;
  }
}

} // namespace tsw
