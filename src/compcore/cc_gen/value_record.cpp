/*
 * Fills a value record in place and supplies the symbol helpers it needs. InitValueRecord
 * translates the symbol's attribute word into the record's own flag layout and sets the fields it
 * names. It marks the record modifiable unless it is a constant or uses the string-literal
 * pseudo-symbol. That pseudo-symbol is one function-local static, recognized by its address.
 */
#include "compcore/cc_gen/value_record.h"

#include "compcore/cc_stab/cc_stab.h"

namespace tsw {

namespace {

// Bits of a symbol's attribute word that a value copies.
constexpr uint16_t kAttrBit14 = 1u << 14;
constexpr uint16_t kAttrBit15 = 1u << 15;

// Cleared before copying, so a record refilled for another symbol, or for none, keeps no bit from
// the last one.
constexpr uint16_t kSymbolCopiedFlags = kValueMemoryClassMask | kValueInstancesMask | kValueAttr6 |
                                        kValueAttr5 | kValueAttr14;

} // namespace

uint16_t SymbolAttributeWord(const SymbolRecord &symbol) {
  // flagsA gives the low byte and flagsB the high byte, so kAttrBit15 is flagsB's top bit.
  return uint16_t(symbol.flagsA | (symbol.flagsB << 8));
}

SymbolRecord *StringLiteralSymbol() {
  static SymbolRecord literal = [] {
    SymbolRecord r;
    r.name = "string literal";
    r.kind = kClassGlobal;
    return r;
  }();
  return &literal;
}

bool IsStringLiteralSymbol(const SymbolRecord *symbol) { return symbol == StringLiteralSymbol(); }

void InitValueRecord(ValueRecord &record, ValueStorage storage, TypeCode type, uint32_t declarator,
                     SymbolRecord *symbol, uint32_t value, const uint16_t *dimensions,
                     uint16_t lvalue, uint16_t byteResult) {
  record.storage = storage;
  record.type = type;
  record.declarator = declarator;
  record.symbol = symbol;
  record.flags &= ~kSymbolCopiedFlags;
  record.flags2 &= ~kValueFlags2Attr15;
  if (symbol) {
    const uint16_t attributes = SymbolAttributeWord(*symbol);
    record.flags |= (attributes & kSymbolAttrMemoryClass) >> kSymbolAttrMemoryClassShift << kValueMemoryClassShift;
    // Instances move from bits 7-12 of the attribute word to bits 4-9 of flags.
    record.flags |= ((attributes & kSymbolAttrInstances) >> kSymbolAttrInstancesShift) << kValueInstancesShift;
    if (attributes & kAttrBit14)
      record.flags |= kValueAttr14;
    if (attributes & kSymbolAttrSingleUser)
      record.flags |= kValueAttr6;
    if (attributes & kSymbolAttrFirstTime)
      record.flags |= kValueAttr5;
    if (attributes & kAttrBit15)
      record.flags2 |= kValueFlags2Attr15;
  }
  record.value = value;
  record.dimensions = dimensions;
  // Only bit 0 of lvalue and byteResult counts: 2 sets neither.
  record.SetLvalue(lvalue & 1);
  record.wasLvalue = lvalue & 1;
  record.SetByteResult(byteResult & 1);
  record.carryFlagCondition = 0;
  record.zeroFlagCondition = 0;
  record.length = 0;
  record.addressSafe = 0;
  record.SetStepNotLoaded(false);
  record.SetCodeFlag13(false);
  record.SetModifiable(storage != ValueStorage::kConstant && !IsStringLiteralSymbol(symbol));
}

} // namespace tsw
