#include "compcore/cc_parse/decl/cc_decl.h"
#include "foundation/msgnumbers.h"

#include "compcore/cc_gen/code_state.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_memmap.h"
#include "compcore/cc_in/source_cursor.h"
#include "compcore/cc_parse/decl/cc_declarator.h"
#include "compcore/cc_parse/decl/cc_params.h"
#include "compcore/cc_parse/decl/cc_struct.h"
#include "compcore/cc_parse/decl/initializers.h"
#include "compcore/cc_parse/decl/xdata_declaration.h"
#include "compcore/cc_parse/grammar_entries.h"
#include "compcore/cc_parse/map_entries.h"
#include "compcore/cc_parse/stmt/stmt_state.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_codegen.h"
#include "compcore/common/cc_session.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tsw {

namespace {

constexpr uint16_t kRegisterBytes = 2;

struct DeclarationModule {
  int32_t localsTotal = 0;
  // Where the declaration's first word stands: a function's header may
  // end lines later, after its parameters or the look past them.
  uint16_t startLine = 0;
  uint8_t addressFlags = 0;
  bool lineDropped = false;
};

DeclarationModule &State() {
  static DeclarationModule m;
  return m;
}

bool MatchWord(std::string_view word) {
  return Cursor().Peek() == word.front() && MatchKeyword(std::string(word).c_str()) != 0;
}
int32_t ReadAnymemBytes() { return CompileConstantExpressionLong(); }

// The rest of the line goes unread after an error; it also ends the
// declaration.
void DropRestOfLine() {
  DiscardCurrentLine();
  State().lineDropped = true;
}

// What follows a word that declared nothing, up to and with its ';' on the
// line, belongs to that declaration and would give only follow-on errors;
// a ';' inside a literal ends nothing.
void SkipRestOfDeclarationOnLine() {
  SourceCursor &in = Cursor();
  char quote = '\0';
  while (const char c = in.Peek()) {
    if (IsLeadByte(c) && in.PeekAhead(1)) {
      in.Advance(2);
      continue;
    }
    in.Advance(1);
    if (quote == '\0' && c == ';')
      return;
    if (quote != '\0' && c == '\\' && in.Peek())
      in.Advance(1);
    else if (c == quote)
      quote = '\0';
    else if (quote == '\0' && (c == '"' || c == '\''))
      quote = c;
  }
}

// ---- qualifiers ----------------------------------------------------------

// Words that only set or clear attribute bits of the declaration copy.
struct AttributeWord {
  const char *word;
  uint32_t set;
  uint32_t clear;
};
constexpr AttributeWord kAttributeWords[] = {
    {"Typed", kAttrTyped, 0},
    {"firsttime", kAttrFirstTime, 0},
    {"step", kAttrStep, 0},
    {"rst", kAttrStep, 0},
    {"nostep", 0, kAttrStep},
    {"norst", 0, kAttrStep},
    {"useix", kAttrUseIx, 0},
    {"cofunc", kAttrCofuncMask | kAttrUseIx, 0},
    {"scofunc", kAttrCofuncMask | kAttrUseIx | kAttrSingleUser, 0},
    {"speed", 0, kAttrSize},
    {"size", kAttrSize, 0},
    {"volatile", 0, 0},
};

// Storage-class words: the class at top level and elsewhere, or the error
// that the word is at top level.
struct ClassWord {
  const char *word;
  int16_t top;
  int16_t other;
  std::optional<PlainDiagnostic> topError;
};
constexpr ClassWord kClassWords[] = {
    {"extern", kClassExtern, kClassExtern, {}},           {"typedef", kClassTypedefTop, kClassTypedefLocal, {}},
    {"static", kClassStaticTop, kClassStaticLocal, {}},   {"register", 0, kClassRegister, Plain<kMsgRegisterAtTop>()},
    {"auto", 0, kClassAutoLocal, Plain<kMsgAutoAtTop>()},
};

bool AttributeQualifier(uint32_t &attrs) {
  for (const AttributeWord &w : kAttributeWords)
    if (MatchKeyword(w.word)) {
      attrs = (attrs | w.set) & ~w.clear;
      return true;
    }
  if (MatchKeyword("debug")) {
    SetDebugAttributes(attrs, true);
    return true;
  }
  if (MatchKeyword("nodebug")) {
    SetDebugAttributes(attrs, false);
    return true;
  }
  if (MatchKeyword("nouseix")) {
    if (attrs & kAttrCofuncMask)
      CompileWarningTrivial<kMsgNouseixOnCofunction>();
    else
      attrs &= ~kAttrUseIx;
    return true;
  }
  if (MatchKeyword("interrupt")) {
    InterruptKind kind = InterruptKind::kRet;
    if (SkipAndMatch("reti"))
      kind = InterruptKind::kReti;
    else if (MatchKeyword("ret"))
      kind = InterruptKind::kRet;
    else if (CurrentCpu() == tsw::TargetCpu::Z180 && MatchKeyword("retn"))
      kind = InterruptKind::kRetn;
    attrs = (attrs & ~kAttrInterruptMask) | InterruptBits(kind);
    return true;
  }
  return ParseAsmMemoryKeyword(MatchWord, ReadAnymemBytes);
}

bool ClassQualifier(int level) {
  DeclaratorState &s = Declarator();
  if (MatchKeyword("const")) {
    s.constFlag = true;
    return true;
  }
  if (uint8_t qualifier = MatchMemberQualifier()) {
    s.memberQualifier = qualifier;
    return true;
  }
  for (const ClassWord &w : kClassWords)
    if (MatchKeyword(w.word)) {
      if (level != kLevelTop)
        s.storageClass = w.other;
      else if (w.topError)
        CompileError(*w.topError);
      else
        s.storageClass = w.top;
      return true;
    }
  return false;
}

void ParseQualifiers(int level) {
  uint32_t &attrs = Attributes().declaration;
  for (;;) {
    SkipBlanksAcrossLines();
    if (!AttributeQualifier(attrs) && !ClassQualifier(level))
      return;
  }
}

// ---- base types ----------------------------------------------------------

void OptionalInt() { SkipAndMatch("int"); }

TypeCode UnsignedType() {
  if (SkipAndMatch("long")) {
    OptionalInt();
    return BasicType::kUnsignedLong;
  }
  if (MatchKeyword("short")) {
    OptionalInt();
    return BasicType::kUnsigned;
  }
  if (MatchKeyword("char"))
    return BasicType::kChar;
  MatchKeyword("int");
  return BasicType::kUnsigned;
}

TypeCode StructType(bool isUnion) {
  return ParseStructOrUnion(isUnion).value_or(BasicType::kInt); // the error is reported; the declaration goes on
}

// ---- declarators -----------------------------------------------------------

bool IsFunctionDeclarator() { return OutermostKind(Declarator().word) == kLevelFunction; }

int16_t AdjustClass(int16_t storageClass, int level) {
  DeclaratorState &s = Declarator();
  if (storageClass == kClassAutoLocal && s.constFlag)
    CompileError<kMsgConstNotAllowed>();
  if (level >= kLevelLocal && IsFunctionDeclarator()) {
    if (storageClass == kClassTypedefLocal)
      storageClass = kClassTypedefTop;
    else if (storageClass != kClassStaticLocal && storageClass != kClassStaticTop && storageClass != kClassTypedefTop)
      storageClass = kClassExtern;
  }
  if (storageClass == kClassNone) {
    if (LocalClasses().fragmentCompile)
      storageClass = LocalClasses().fragmentClass;
    else if (Attributes().current & kAttrCofuncMask)
      storageClass = kClassAutoLocal;
    else
      storageClass = int16_t(CurrentClassDefault());
  }
  return storageClass;
}

// A name for the declarator: an unnamed prototype parameter gets one of
// its own (a definition refuses it once its body shows). False when the
// declarator is not to be entered.
bool NameDeclarator(TypeCode baseType, int16_t storageClass, int level) {
  DeclaratorState &s = Declarator();
  bool plainVoid = IsPlainVoidDeclarator(baseType);
  if (level == kLevelPrototypeParameters) {
    if (plainVoid && s.name.empty())
      return false; // "(void)": no parameters
    if (s.name.empty())
      s.name = NextUnnamedParameterName();
  }
  if (s.name.empty()) {
    CompileError<kMsgIdentifierExpected>();
    return false;
  }
  if (plainVoid && storageClass != kClassTypedefTop && storageClass != kClassTypedefLocal) {
    CompileError<kMsgVoidObject>();
    return false;
  }
  return true;
}

std::span<const uint16_t> Dimensions() { return Declarator().dimensions; }

SymbolRecord *DeclareParameter(TypeCode baseType, int16_t storageClass, int level) {
  DeclaratorState &s = Declarator();
  // An array parameter is a pointer to its elements.
  if (OutermostKind(s.word) == kLevelArray) {
    s.word = (s.word & ~kLevelMask) | kLevelPointer;
    if (!s.dimensions.empty())
      s.dimensions.erase(s.dimensions.begin());
    s.byteSize = kRegisterBytes;
    s.tooLarge = false;
  }
  // An old-style parameter is entered once all are read, in the list's
  // order.
  if (level == kLevelOldStyleParameters) {
    if (!IsOldStyleParameterName(s.name))
      CompileError<kMsgNotAParameter>(s.name);
    else
      HoldOldStyleParameter(baseType, storageClass);
    return nullptr;
  }
  return AddSymbol(s.name, s.word, baseType, 0, storageClass, Dimensions());
}

// Storage of a global or static object: placed by "@" or given its
// initialized data. The object's address.
uint32_t PlaceObject(TypeCode baseType) {
  DeclaratorState &s = Declarator();
  if (SkipAndMatch("@"))
    State().addressFlags |= kAddressPlaced;
  if (State().addressFlags) {
    int32_t value = 0;
    if (!ReadConstantAddress(value))
      CompileError<kMsgAddressNotConstant>();
    if (s.word == kLevelPointer)
      CompileError<kMsgPlacedPointer>();
    // Initialized data goes where the compile puts it, never to the
    // object's own address: the initializer is refused, not lost quietly.
    if (SkipAndMatch("=")) {
      CompileError<kMsgPlacedInitializer>();
      SkipInitializer();
    }
    return uint16_t(value); // a root address, segment 0
  }
  bool hasInitializer = SkipAndMatch("=");
  bool isConst = IsConstObject(s.word);
  if (!hasInitializer && isConst)
    CompileError<kMsgConstWithoutInitializer>();
  if (hasInitializer && !LocalClasses().fragmentCompile && !isConst) {
    CompileWarningTrivial<kMsgInitializedNotConst>();
    if (OutermostKind(s.word) == kLevelPointer || OutermostKind(s.word) == kLevelFunction)
      CompileWarningTrivial<kMsgInitializedPointer>();
  }
  if (s.tooLarge) {
    if (hasInitializer)
      DropRestOfLine();
    return 0;
  }
  // Initialized data may follow the current code: while that is in
  // extended memory, root code is current around the data.
  const bool codeInXmem = CodeAddressInXmemWindow();
  if (codeInXmem)
    SelectCodeCache(CacheAddress(OriginCache::kRootCode));
  std::vector<uint16_t> dimensions = s.dimensions;
  EmitCache &data = *Caches().currentConstant;
  uint32_t address = EmitInitializer(s.word, baseType, dimensions, hasInitializer);
  if (hasInitializer)
    CheckSpaceAfterData(data);
  if (codeInXmem)
    SelectCodeCache(CacheAddress(OriginCache::kXmemCode));
  if (dimensions != s.dimensions) { // "[]" took its count from the initializer
    s.dimensions = std::move(dimensions);
    ElementCountAndSize(baseType);
  }
  return address;
}

// The member qualifier, the "@" flags and "Typed" go into the symbol.
void StoreDeclarationFlags(SymbolRecord *symbol, bool existed, int16_t storageClass) {
  DeclaratorState &s = Declarator();
  uint8_t &addressFlags = State().addressFlags;
  bool canShare =
      storageClass == kClassGlobal || storageClass == kClassExtern || OutermostKind(s.word) == kLevelPointer;
  if (canShare) {
    uint8_t before = uint8_t((symbol->flagsA & kFlagsAQualifierMask) >> kFlagsAQualifierShift);
    if (existed && before != s.memberQualifier)
      CompileError<kMsgQualifierDiffers>(s.name);
    symbol->flagsA = uint8_t((symbol->flagsA & ~kFlagsAQualifierMask) | (s.memberQualifier << kFlagsAQualifierShift));
  }
  if (s.memberQualifier != kQualifierNone && (!canShare || addressFlags))
    CompileError<kMsgQualifierNotAllowed>();
  // A function's bits there hold its cofunction kind, which the function
  // compiler recorded; "@" places no function.
  if (!IsFunctionDeclarator())
    symbol->flagsA = uint8_t((symbol->flagsA & ~kFlagsAAddressMask) | (addressFlags << kFlagsAAddressShift));
  addressFlags = 0;
  if (Attributes().declaration & kAttrTyped)
    symbol->flagsC |= kFlagsCTyped;
}

void GiveAddress(SymbolRecord *symbol, bool existed, int16_t storageClass, uint32_t address) {
  if (existed && symbol->kind == kKindExtern && storageClass == kClassGlobal) {
    symbol->address = symbol->addressCopy = address;
    DefineLabel(symbol->name, address, kFixGlobal);
    symbol->kind = kKindGlobal;
  } else if (symbol->address == 0) {
    symbol->address = symbol->addressCopy = address;
  }
}

void AddMapDataSymbol(SymbolRecord &symbol, int16_t storageClass) {
  const std::string &name = Declarator().name;
  // A file's own statics are data of the program as much as its globals.
  if (storageClass == kClassGlobal || storageClass == kClassStaticTop)
    MapEntries().DataSymbol(name, CurrentSourceFileName(), symbol);
  else if (storageClass == kClassStaticLocal)
    MapEntries().DataSymbol(StatementState().name + ":" + name, CurrentSourceFileName(), symbol);
}

// Enters the declarator just parsed; the running frame offset of autos.
void DeclareOne(TypeCode baseType, int16_t storageClass, int level, int16_t &offset) {
  DeclaratorState &s = Declarator();
  SymbolRecord *existing = LookupSymbol(s.name, false, SymbolTableId::kLocal);
  if (!existing)
    existing = LookupSymbol(s.name, false, SymbolTableId::kGlobal);
  SymbolRecord *symbol = nullptr;
  bool hasStorage = false;
  uint32_t address = 0;
  if (level < kLevelLocal || storageClass == kClassParameterArea) {
    symbol = DeclareParameter(baseType, storageClass, level);
  } else if (storageClass == kClassAutoLocal && level == kLevelLocal) {
    offset = int16_t(offset - s.byteSize);
    symbol = AddSymbol(s.name, s.word, baseType, uint16_t(offset - State().localsTotal), kClassAutoLocal, Dimensions());
    hasStorage = true;
    if (SkipAndMatch("=")) {
      CompileError<kMsgAutoInitializer>();
      DropRestOfLine();
    }
  } else if (storageClass == kClassRegister) {
    if (s.byteSize != kRegisterBytes)
      CompileError<kMsgRegisterSize>(int(s.byteSize));
    symbol = AddSymbol(s.name, s.word, baseType, 0, storageClass, Dimensions());
    hasStorage = true;
  } else if ((storageClass == kClassGlobal || storageClass == kClassStaticLocal || storageClass == kClassStaticTop) &&
             !IsFunctionDeclarator()) {
    address = PlaceObject(baseType);
    symbol = AddSymbol(s.name, s.word, baseType, 0, storageClass, Dimensions());
    hasStorage = true;
  } else if (level >= kLevelTop && IsFunctionDeclarator()) {
    // The function compiler entered the prototype and checked it against
    // the earlier declarations: entering it again would report a
    // difference twice.
    symbol = LookupSymbol(s.name, false, SymbolTableId::kGlobal);
  } else {
    // Externs and typedefs get their address elsewhere; functions too.
    symbol = AddSymbol(s.name, s.word, baseType, 0, storageClass, Dimensions());
  }
  if (!symbol)
    return;
  bool existed = symbol == existing;
  StoreDeclarationFlags(symbol, existed, storageClass);
  MarkConstObject(*symbol);
  if (!hasStorage)
    return;
  if (storageClass != kClassAutoLocal && storageClass != kClassRegister) {
    GiveAddress(symbol, existed, storageClass, address);
    // A refused object has no storage for the map to show.
    if (!s.tooLarge)
      AddMapDataSymbol(*symbol, storageClass);
  }
  if (s.byteSize == 0 && !s.tooLarge)
    CompileError<kMsgSizeZero>();
}

} // namespace

// ---- entries -----------------------------------------------------------------

void EnterParameter(TypeCode baseType, int16_t storageClass) {
  DeclaratorState &s = Declarator();
  SymbolRecord *symbol = AddSymbol(s.name, s.word, baseType, 0, storageClass, Dimensions());
  StoreDeclarationFlags(symbol, false, storageClass);
  MarkConstObject(*symbol);
}

uint16_t DeclarationStartLine() { return State().startLine; }

// declaration = { qualifier } [ base-type ] [ "const" ] declarators ";"
//             | xdata-declaration
// Locals: declarations repeat while another one starts. At the top level a
// function definition ends the declaration without ";".
uint16_t ParseDeclaration(int level) {
  DeclarationModule &m = State();
  DeclaratorState &s = Declarator();
  FunctionAttributes &attrs = Attributes();
  DeclarationMemoryCode() = kMemmapAnymem;
  m.localsTotal = 0;
  m.lineDropped = false;
  uint16_t result = 0;
  for (;;) {
    SkipBlanksAcrossLines();
    m.startLine = CurrentSourceLine();
    if (XdataDeclaration())
      return 1;
    if (level == kLevelLocal) {
      attrs.declaration = attrs.directiveDefaults;
    } else {
      m.addressFlags = 0;
    }
    s.memberQualifier = kQualifierNone;
    s.storageClass = level == kLevelTop ? kClassGlobal : kClassNone;
    s.constFlag = false;
    ParseQualifiers(level);

    TypeCode baseType = ParseBaseTypeOrTypedef();
    if (baseType == BasicType::kNone && (attrs.declaration & kAttrInterruptMask))
      baseType = BasicType::kInt;
    if (level == kLevelLocal && baseType != BasicType::kNone && s.storageClass == kClassNone &&
        LocalClasses().compilingLibraryOrBios && !(attrs.current & kAttrCofuncMask) &&
        LocalClasses().warnLocalsWithoutClass && !LocalClasses().fragmentCompile)
      CompileWarningTrivial<kMsgLocalWithoutClass>();
    if (SkipAndMatch("const")) {
      if (s.constFlag)
        CompileError<kMsgConstTwice>();
      s.constFlag = true;
    }
    bool implicitInt = false;
    if (baseType == BasicType::kNone) {
      const bool unknownType = level == kLevelLocal && PassOverUnknownTypeName();
      if (s.storageClass == kClassNone && !(attrs.declaration & (kAttrTyped | kAttrInterruptMask)) && !unknownType)
        return result;
      implicitInt = s.storageClass == kClassGlobal;
      baseType = BasicType::kInt; // an auto const is reported with its declarator
    }

    int16_t declared = DeclareDeclarators(baseType, s.storageClass, level, implicitInt);
    if (level == kLevelTop) {
      if (declared == kDeclaredFunction)
        return 1;
      if (declared == kDeclaredNothing)
        return 0;
      if (declared == kDeclaredWithoutType)
        return 1;
      ExpectSemicolon();
      return 1;
    }
    m.localsTotal += std::abs(declared);
    result = 1;
    ExpectSemicolon();
    SkipBlanksAcrossLines();
    if (Cursor().EndOfInput() || Cursor().Peek() == '#')
      return result;
  }
}

TypeCode ParseBaseType() {
  SkipBlanksAcrossLines();
  if (MatchKeyword("short")) {
    OptionalInt();
    return BasicType::kInt;
  }
  if (MatchKeyword("void"))
    return BasicType::kVoid;
  if (MatchKeyword("long")) {
    OptionalInt();
    return BasicType::kLong;
  }
  if (MatchKeyword("float") || MatchKeyword("double"))
    return BasicType::kFloat;
  if (MatchKeyword("unsigned"))
    return UnsignedType();
  if (MatchKeyword("char"))
    return BasicType::kChar;
  if (MatchKeyword("int"))
    return BasicType::kInt;
  if (MatchKeyword("struct"))
    return StructType(false);
  if (MatchKeyword("union"))
    return StructType(true);
  return BasicType::kNone;
}

TypeCode ParseBaseTypeOrTypedef() {
  DeclaratorState &s = Declarator();
  s.typedefSymbol = nullptr;
  if (TypeCode type = ParseBaseType(); type != BasicType::kNone)
    return type;
  const size_t start = Cursor().Index();
  std::string name;
  if (ReadIdentifier(name)) {
    SymbolRecord *r = LookupSymbol(name, false, SymbolTableId::kGlobal);
    if (!r)
      r = LookupSymbol(name, false, SymbolTableId::kLocal);
    if (r && (r->kind == kClassTypedefTop || r->kind == kClassTypedefLocal)) {
      s.typedefSymbol = r;
      return r->type;
    }
  }
  Cursor().MoveTo(start);
  return BasicType::kNone;
}

int16_t DeclareDeclarators(TypeCode baseType, int16_t storageClass, int level, bool implicitInt) {
  int16_t offset = 0;
  SkipBlanksAcrossLines();
  if (Cursor().Peek() == ';')
    return 0;
  for (;;) {
    // A word that turns out to declare nothing is reported where it stands;
    // when the suffix scan read on into the next line, the input goes back
    // to the word, so that only the word is skipped.
    std::optional<InputState> beforeWord;
    if (implicitInt)
      beforeWord = MarkInput();
    const uint16_t wordLine = CurrentSourceLine(), wordColumn = CurrentSourceColumn();
    int declarator = ParseDeclarator(baseType);
    // A declarator too deep to hold declares nothing; where a function's
    // body or anything but the next declarator follows, the rest of the
    // line goes too, as it would give only follow-on errors, listed before
    // the real one.
    if (Declarator().tooComplex) {
      SkipBlanksAcrossLines();
      if (Cursor().Peek() != ',' && Cursor().Peek() != ';') {
        DropRestOfLine();
        return offset;
      }
    }
    if (level >= kLevelTop && declarator != kNotFunction) {
      Attributes().declaration |= kAttrCodeBlock;
      ForgetParameterNames();
      // The function compiler declares the parameters through the same
      // state; a prototype is entered from the state as it was.
      DeclaratorState function = Declarator();
      if (CompileFunctionDefinition(declarator, baseType, storageClass, DeclarationMemoryCode()))
        return kDeclaredFunction;
      Declarator() = std::move(function);
    } else if (level == kLevelLocal && declarator != kNotFunction) {
      // The function compiler passes a nested function's parameters over;
      // a body it refused needs no ';' after it.
      DeclaratorState function = Declarator();
      const bool refusedBody =
          CompileFunctionDefinition(declarator, baseType, storageClass, DeclarationMemoryCode());
      Declarator() = std::move(function);
      if (refusedBody) {
        State().lineDropped = true;
        return offset;
      }
    }
    if (declarator == kNotFunction && implicitInt) {
      // Without a name nothing at the cursor is a declaration: the compile
      // loop says so once.
      if (Declarator().name.empty()) {
        RestoreInput(*beforeWord);
        return kDeclaredNothing;
      }
      CompileErrorAtLine<kMsgNoType>(wordLine, wordColumn);
      // When the suffix scan read on into the next line, only the word is
      // passed over: the next line is an item of its own.
      if (CurrentSourceLine() != wordLine) {
        RestoreInput(*beforeWord);
        SkipToken();
      } else {
        SkipRestOfDeclarationOnLine();
      }
      return kDeclaredWithoutType;
    }
    int16_t adjusted = AdjustClass(storageClass, level);
    if (NameDeclarator(baseType, adjusted, level) && !Declarator().tooComplex)
      DeclareOne(baseType, adjusted, level, offset);
    if (State().lineDropped || level == kLevelPrototypeParameters || !SkipAndMatch(","))
      return offset;
  }
}

void ExpectSemicolon() {
  if (State().lineDropped) {
    State().lineDropped = false;
    return;
  }
  if (!SkipAndMatch(";"))
    CompileError<kMsgExpected>("';'");
}

int32_t LocalsTotal() { return State().localsTotal; }

void ResetDeclarationModule() {
  State() = DeclarationModule{};
  ResetParameterNames();
  ResetDeclaratorState();
}

} // namespace tsw
