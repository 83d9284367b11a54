/*
 * Tests structure and union declarations by compiling whole programs through the DeclProgramTest
 * fixture, then reading back the type records, the member symbols, the map's data rows and the
 * reported message numbers. IdOf and Layout turn a tag into its structure type code and its member
 * list, so the tests can compare layouts by name. The tests cover member offsets and sizes, nested
 * and self-referring definitions, qualifiers, redefinition, error numbers, the member limit and
 * sizes past 64 kilobytes.
 */
#include "compcore/decl_program_fixture.h"

#include "compcore/cc_parse/decl/cc_declarator.h"
#include "compcore/cc_parse/decl/cc_struct.h"
#include "foundation/msgnumbers.h"

#include <gtest/gtest.h>

namespace tsw::testing {
namespace {

class DeclStruct : public DeclProgramTest {
protected:
  // Walks structure indices from 0 until TypeRecordAt finds no record, and returns the index whose
  // record is the one FindTypeByName gives for the tag; an unknown tag yields kNone.
  static TypeCode IdOf(const char *tag) {
    for (unsigned index = 0; TypeRecordAt(TypeCode::Structure(index)); ++index)
      if (TypeRecordAt(TypeCode::Structure(index)) == FindTypeByName(tag))
        return TypeCode::Structure(index);
    return BasicType::kNone;
  }
  // Each member's name and offset, in declaration order.
  static std::vector<std::pair<std::string, uint16_t>> Layout(const char *tag) {
    // Offsets come from each member symbol's definition field; the names are compared exactly as
    // stored.
    std::vector<std::pair<std::string, uint16_t>> out;
    for (SymbolRecord *m : TypeMembers(FindTypeByName(tag)))
      out.emplace_back(m->name, m->definition);
    return out;
  }
  using Members = std::vector<std::pair<std::string, uint16_t>>;
  // The size the map gives an object's data row; 0: no row.
  uint32_t MapSize(const char *name) const { return DataRow(name).value_or(MapDataRow{}).size; }
};

TEST_F(DeclStruct, OffsetsFollowOneAnotherAndUnionMembersOverlap) {
  Compile("struct P { char c; int i; long l[2]; } p;\nunion U { char c; long l; int i; } u;\n");
  TypeCode p = IdOf("P"), u = IdOf("U");
  EXPECT_EQ(p, TypeCode::Structure(0));
  // No padding is added: c takes byte 0, the 2-byte i starts at 1, and the two 4-byte longs start
  // at 3, so the size is 3 + 8 = 11.
  EXPECT_EQ(Layout("P"), (Members{{"c_aA", 0}, {"i_aA", 1}, {"l_aA", 3}}));
  EXPECT_EQ(FindTypeByName("P")->size, 11);
  EXPECT_EQ(Layout("U"), (Members{{"c_aB", 0}, {"l_aB", 0}, {"i_aB", 0}}));
  // Every union member sits at 0, so the size is that of the largest member, the 4-byte long.
  EXPECT_EQ(FindTypeByName("U")->size, 4);
  EXPECT_EQ(Global("p")->type, p);
  EXPECT_EQ(MapSize("p"), 11u);
  EXPECT_EQ(MapSize("u"), 4u);
  SymbolRecord *l = FindMember("l", p);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->kind, kKindMember);
  // The member l of P carries one array level (0x1), while the union's l is a plain long with no
  // levels.
  EXPECT_EQ(l->declarator, 0x1u);
  EXPECT_EQ(FindMember("l", u)->declarator, 0u);
  EXPECT_EQ(FindMember("x", p), nullptr);
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
}

TEST_F(DeclStruct, NestedDefinitionsSelfReferenceAndTypedefs) {
  Compile("struct O { int a; struct In { char x[3]; } in; int b; } o;\n"
          "struct N { int v; struct N *next; };\n"
          "typedef struct { int x, y; } Point;\nPoint pts[2];\nstruct In *pin;\n");
  // In is defined inside O, which took index 0, so In gets the next index, 1.
  EXPECT_EQ(IdOf("In"), TypeCode::Structure(1));
  // The 3-byte member in starts at 2, which puts b at 5 and makes the size 5 + 2 = 7.
  EXPECT_EQ(Layout("O"), (Members{{"a_aA", 0}, {"in_aA", 2}, {"b_aA", 5}}));
  EXPECT_EQ(FindTypeByName("O")->size, 7);
  EXPECT_EQ(FindMember("in", IdOf("O"))->type, IdOf("In"));
  SymbolRecord *next = FindMember("next", IdOf("N"));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->type, IdOf("N"));
  EXPECT_EQ(next->declarator, uint32_t(kLevelPointer));
  // The int plus the 2-byte pointer to itself gives 4.
  EXPECT_EQ(FindTypeByName("N")->size, 4);
  EXPECT_EQ(Global("pts")->type, Global("Point")->type);
  // Point holds two 2-byte ints, so it takes 4 bytes, and two of them take 8.
  EXPECT_EQ(MapSize("pts"), 8u);
  EXPECT_EQ(Global("pin")->type, IdOf("In"));
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Records());
}

TEST_F(DeclStruct, MemberQualifiersGoToTheMembers) {
  Compile("struct Q { shared int a; protected char *b; int c; } q;\n");
  auto qualifier = [](const char *name) {
    return (FindMember(name, TypeCode::Structure(0))->flagsA & kFlagsAQualifierMask) >> kFlagsAQualifierShift;
  };
  EXPECT_EQ(qualifier("a"), kQualifierShared);
  EXPECT_EQ(qualifier("b"), kQualifierProtected);
  EXPECT_EQ(qualifier("c"), kQualifierNone);
  EXPECT_EQ(Global("q")->flagsA & kFlagsAQualifierMask, 0);
}

TEST_F(DeclStruct, TheEnclosingDeclarationKeepsItsStateAcrossTheMembers) {
  Compile("typedef int *IP;\nstatic struct S { IP p; long l; } s[2];\n");
  SymbolRecord *s = Global("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, kKindStatic);
  EXPECT_EQ(s->declarator, 0x1u);
  // S is a 2-byte pointer plus a 4-byte long, so 6 bytes; two of them take 12. Both the static
  // kind and the array level of s outlast the parse of the members.
  EXPECT_EQ(MapSize("s"), 12u);
}

TEST_F(DeclStruct, RedefinitionWarnsAndRefillsTheMembers) {
  Compile("struct R { int a; int b; };\nstruct R { long a; };\n");
  // Listed as the line has them, the later report first: "a" differs from
  // the member of the first definition, after the warning.
  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].find(":E|"), std::string::npos) << records[0];
  EXPECT_NE(records[1].find(":W|"), std::string::npos) << records[1];
  EXPECT_EQ(Messages(), (std::vector<unsigned>{491, 491}));
  // After the redefinition only the long a remains, at offset 0, so the size becomes 4.
  EXPECT_EQ(Layout("R"), (Members{{"a_aA", 0}}));
  EXPECT_EQ(FindTypeByName("R")->size, 4);
  // The same definition again reuses its members silently.
  Restart();
  Compile("struct R { int a; };\nstruct R { int a; };\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{491}));
  EXPECT_EQ(Layout("R"), (Members{{"a_aA", 0}}));
}

TEST_F(DeclStruct, ErrorsByNumber) {
  struct Case {
    const char *source;
    std::vector<unsigned> messages;
  } cases[] = {
      {"struct Unknown u;", {418}},
      {"struct T { struct T t; };", {422}},
      {"struct T { struct T t[2]; };", {422}},
      {"struct Z { int a[]; };", {415}},
      {"struct D { int a; int a; };", {491}},
      {"struct W { bogus x; };", {421}},
      // A member named like a reserved word is refused once.
      {"struct K { int size; };", {2096}},
  };
  for (const Case &c : cases) {
    Restart();
    Compile(std::string(c.source) + "\n");
    EXPECT_EQ(Messages(), c.messages) << c.source;
  }
}

// A member whose type is unknown is told once and laid out as an int: the
// word before a declarator stood for its type, a word alone is its name.
TEST_F(DeclStruct, AMemberOfAnUnknownTypeStandsAsAnInt) {
  Compile("struct W { bogus x; long y; bogus *p, q[2]; z; char c; } w;\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{421, 421, 421}));
  // Each unknown type counts as a 2-byte int. So x is at 0, the long y at 2, the pointer p at 6,
  // the two-int q at 8, the lone name z at 12 and c at 14, which gives a size of 15.
  EXPECT_EQ(Layout("W"), (Members{{"x_aA", 0}, {"y_aA", 2}, {"p_aA", 6}, {"q_aA", 8}, {"z_aA", 12}, {"c_aA", 14}}));
  EXPECT_EQ(FindTypeByName("W")->size, 15);
}

TEST_F(DeclStruct, AtMostOneHundredFiftyMembers) {
  std::string members;
  // The loop runs kMaxMembers + 1 times, one member over the limit. The extra member is refused,
  // and since each kept member is one char, the size equals kMaxMembers.
  for (unsigned i = 0; i <= kMaxMembers; ++i)
    members += "char m" + std::to_string(i) + ";\n";
  Compile("struct M {\n" + members + "};\n");
  EXPECT_EQ(Messages(), (std::vector<unsigned>{423}));
  EXPECT_EQ(TypeMembers(FindTypeByName("M")).size(), kMaxMembers);
  EXPECT_EQ(FindTypeByName("M")->size, kMaxMembers);
}

TEST_F(DeclStruct, FaultFixAStructurePastSixtyFourKilobytesIsRefused) {
  // Each array takes 10000 × 4 = 40000 bytes, so the total of 80000 passes 65535. The type keeps
  // size 0, and the object b then gets 415.
  Compile("struct B { long a[10000]; long b[10000]; };\nstruct B b;\n");
  // Its size is not the wrapped one; an object of it has no size.
  EXPECT_EQ(FindTypeByName("B")->size, 0);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{kMsgObjectTooLarge, 415}));
}

} // namespace
} // namespace tsw::testing
