#include "compcore/cc_parse/decl/cc_struct.h"
#include "foundation/msgnumbers.h"

#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/source_cursor.h"
#include "compcore/cc_parse/decl/cc_declarator.h"
#include "compcore/cc_parse/grammar_entries.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tsw {

namespace {

TypeCode TypeIdOf(const TypeRecord *type) {
  for (unsigned index = 0; const TypeRecord *record = TypeRecordAt(TypeCode::Structure(index)); ++index)
    if (record == type)
      return TypeCode::Structure(index);
  return BasicType::kNone;
}

void MemberKey(std::string_view name, TypeCode typeId, char (&key)[kNameBufferSize]) {
  std::string_view cut = name.substr(0, kIdentifierLength);
  std::memcpy(key, cut.data(), cut.size());
  key[cut.size()] = '\0';
  MakeStaticName(key, typeId.Raw());
}

// Lays the members of one type out as they are declared.
class MemberLayout {
public:
  MemberLayout(TypeRecord *type, TypeCode id, bool isUnion) : type_(type), id_(id), isUnion_(isUnion) {}

  // The member just parsed by the declarator parser.
  void Add(TypeCode baseType, uint8_t qualifier) {
    const DeclaratorState &s = Declarator();
    if (s.name.empty()) {
      CompileError<kMsgIdentifierExpected>();
      return;
    }
    if (s.tooComplex)
      return;
    if (count_++ >= kMaxMembers) {
      if (count_ == kMaxMembers + 1)
        CompileError<kMsgTooManyMembers>(int(kMaxMembers));
      return;
    }
    if (baseType == id_ && !HasLevel(s.word, kLevelPointer)) {
      CompileError<kMsgContainsItself>();
      return;
    }
    if (s.byteSize == 0 && !s.tooLarge)
      CompileError<kMsgSizeZero>();
    uint16_t offset = isUnion_ ? 0 : uint16_t(offset_);
    // The name is made unique once: making it warns about a reserved word.
    char key[kNameBufferSize];
    MemberKey(s.name, id_, key);
    SymbolRecord *member = LookupSymbol(key, true, SymbolTableId::kGlobal);
    if (member) {
      if (member->definition != offset || member->declarator != s.word || member->type != baseType)
        CompileError<kMsgRedeclared>(s.name);
    } else {
      member = AddSymbol(key, s.word, baseType, offset, kKindMember, s.dimensions);
      MarkConstObject(*member);
      member->flagsA = uint8_t(member->flagsA | (qualifier << kFlagsAQualifierShift));
    }
    PushTypeMember(type_, member);
    offset_ += s.byteSize;
    size_ = isUnion_ ? std::max(size_, uint32_t(s.byteSize)) : offset_;
  }

  // The type's size, refused when a 16-bit size cannot hold it.
  void Finish() {
    if (size_ > kMaxObjectBytes) {
      ReportObjectTooLarge();
      size_ = 0;
    }
    type_->size = uint16_t(size_);
  }

private:
  TypeRecord *type_;
  TypeCode id_;
  bool isUnion_;
  uint32_t offset_ = 0;
  uint32_t size_ = 0;
  unsigned count_ = 0;
};

// member-qualifiers = { "shared" | "protected" | "const" | "volatile" }
// Gives the sharing qualifier; "const" marks the member's declarators.
uint8_t ParseMemberQualifiers(DeclaratorState &s) {
  uint8_t sharing = kQualifierNone;
  for (;;) {
    if (uint8_t qualifier = MatchMemberQualifier())
      sharing = qualifier;
    else if (MatchKeyword("const"))
      s.constFlag = true;
    else if (!MatchKeyword("volatile"))
      return sharing;
  }
}

// A member whose type is missing or not known, told once at its word.
// When a declarator follows the word, the word stood for the type;
// otherwise it is the member's own name. Either way the member is an int
// from here on, so that the structure stays whole and its uses raise
// nothing more. None when no word stands there either.
std::optional<TypeCode> StandInForMissingType() {
  const uint16_t line = CurrentSourceLine(), column = CurrentSourceColumn();
  const InputState atWord = MarkInput();
  std::string name;
  ReadIdentifier(name);
  CompileErrorAtLine<kMsgMemberWithoutType>(line, column, name);
  if (name.empty())
    return std::nullopt;
  const char next = SkipSpaces();
  if (!IsIdentStart(next) && next != '*' && next != '(')
    RestoreInput(atWord);
  return BasicType::kInt;
}

// members = { member-qualifiers base-type [ "const" ] declarator { "," declarator } ";" } "}"
// False after a member that has neither a type nor a name.
bool ParseMembers(MemberLayout &layout) {
  DeclaratorState &s = Declarator();
  for (;;) {
    if (SkipAndMatch("}") || Cursor().EndOfInput())
      return true;
    s.constFlag = false;
    uint8_t qualifier = ParseMemberQualifiers(s);
    TypeCode baseType = ParseBaseTypeOrTypedef();
    if (baseType == BasicType::kNone) {
      const std::optional<TypeCode> standIn = StandInForMissingType();
      if (!standIn)
        return false;
      baseType = *standIn;
    }
    if (SkipAndMatch("const")) {
      if (s.constFlag)
        CompileError<kMsgConstTwice>();
      s.constFlag = true;
    }
    do {
      ParseDeclarator(baseType);
      layout.Add(baseType, qualifier);
    } while (SkipAndMatch(","));
    ExpectSemicolon();
  }
}

} // namespace

std::optional<TypeCode> ParseStructOrUnion(bool isUnion) {
  SkipBlanksAcrossLines();
  std::string tag;
  ReadIdentifier(tag);
  TypeRecord *type = tag.empty() ? nullptr : FindTypeByName(tag);
  TypeCode id = type ? TypeIdOf(type) : BasicType::kNone;
  if (!SkipAndMatch("{")) {
    if (!type)
      CompileError<kMsgUnknownTag>(tag);
    return type ? id : TypeCode(BasicType::kInt);
  }
  if (type) {
    CompileWarningSerious<kMsgRedeclared>(tag);
    type->members.clear();
  } else if (!(type = NewTypeRecord(tag, &id))) {
    return std::nullopt;
  }
  // Members go through the declarator parser of the declaration that
  // names this type; that declaration's state is put back afterwards.
  DeclaratorState outer = Declarator();
  Declarator() = DeclaratorState{};
  MemberLayout layout(type, id, isUnion);
  bool complete = ParseMembers(layout);
  layout.Finish();
  Declarator() = std::move(outer);
  return complete ? std::optional(id) : std::nullopt;
}

SymbolRecord *FindMember(std::string_view name, TypeCode typeId) {
  char key[kNameBufferSize];
  MemberKey(name, typeId, key);
  return LookupSymbol(key, true, SymbolTableId::kGlobal);
}

} // namespace tsw
