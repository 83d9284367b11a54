/*
 * Tests the value-record operations of expression compilation: the void check, the
 * direct-addressing test, the assignability check and indirection. Cases build records with
 * MakeValue plus a raw offset, so storage, declarator and lvalue flag are set directly rather than
 * compiled. Messages are collected in the fixture's `reported` and code requests in `upcalls`,
 * both read after each call. Direct addressing also depends on the selected CPU, the current
 * function attributes and the emission state, so those cases set all three before each call.
 */
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_parse/expr/value_ops.h"
#include "compcore/codegen_fixture.h"

namespace tsw {
namespace {

using enum BasicType;

using testing::CodegenTest;

class ExprValueOpsTest : public CodegenTest {
protected:
  // For automatic storage the offset in value is the variable's frame position, which the
  // addressing cases vary (10, 253, 254).
  static ValueRecord Value(TypeCode type, ValueStorage storage, uint32_t declarator, bool lvalue = false,
                           uint32_t offset = 0) {
    ValueRecord v = MakeValue(type, declarator, storage, lvalue);
    v.value = offset;
    return v;
  }
};

// Only a void with no declarator level is refused; a void pointer and a void function designator
// both pass.
TEST_F(ExprValueOpsTest, OnlyAPlainVoidValueIsRejected) {
  struct Case {
    const char *what;
    ValueRecord value;
    bool accepted;
  } cases[] = {
      {"void result", Value(kVoid, ValueStorage::kPrimary, 0), false},
      {"void *", Value(kVoid, ValueStorage::kPrimary, kLevelPointer), true},
      {"void function designator", Value(kVoid, ValueStorage::kGlobal, kLevelFunction), true},
      {"int", Value(kInt, ValueStorage::kPrimary, 0), true},
      {"char constant", MakeCharConstantValue('a'), true},
  };
  for (const Case &c : cases) {
    // Cleared per case so only this call's messages are compared.
    reported.Clear();
    EXPECT_EQ(CheckValueNotVoid(c.value), c.accepted) << c.what;
    EXPECT_EQ(reported.Messages(), c.accepted ? std::vector<unsigned>{} : std::vector<unsigned>{kMsgVoidValueUsed})
        << c.what;
  }
}

// On the Corvid an int or pointer local is direct up to offset 253 and not at 254. Without IX a
// long or char local is not direct. With IX a char local is direct but a long is not. With IX an
// int at 200 is still direct, per its case "near SP".
TEST_F(ExprValueOpsTest, DirectAddressingByStorageAndFrameReach) {
  struct Case {
    const char *what;
    ValueRecord value;
    uint16_t attributes;
    bool direct;
  } cases[] = {
      {"constant", MakeIntConstantValue(3), 0, true},
      {"global", Value(kLong, ValueStorage::kGlobal, 0, true), 0, true},
      {"static", Value(kInt, ValueStorage::kStatic, 0, true), 0, true},
      {"register class", Value(kInt, ValueStorage::kRegisterClass, 0, true), 0, true},
      {"extern", Value(kInt, ValueStorage::kExtern, 0, true), 0, true},
      {"register value", Value(kInt, ValueStorage::kPrimary, 0), 0, false},
      {"structure on the stack", Value(kInt, ValueStorage::kStackStruct, 0), 0, false},
      {"int local near SP", Value(kInt, ValueStorage::kAuto, 0, true, 10), 0, true},
      {"int local at the last reachable word", Value(kInt, ValueStorage::kAuto, 0, true, 253), 0, true},
      {"int local one byte beyond", Value(kInt, ValueStorage::kAuto, 0, true, 254), 0, false},
      {"pointer local", Value(kChar, ValueStorage::kAuto, kLevelPointer, true, 4), 0, true},
      {"long local without frame pointer", Value(kLong, ValueStorage::kAuto, 0, true, 4), 0, false},
      {"char local without frame pointer", Value(kChar, ValueStorage::kAuto, 0, true, 4), 0, false},
      {"long local through IX", Value(kLong, ValueStorage::kAuto, 0, true, 4), kAttrUseIx, false},
      {"char local through IX", Value(kChar, ValueStorage::kAuto, 0, true, 4), kAttrUseIx, true},
      {"int parameter through IX", Value(kInt, ValueStorage(kClassParameterArea), 0, true, 6), kAttrUseIx, true},
      {"int local out of IX reach, near SP", Value(kInt, ValueStorage::kAuto, 0, true, 200), kAttrUseIx, true},
  };
  // The Corvid reaches words near SP without a frame pointer.
  SetCpu(TargetCpu::Corvid);
  for (const Case &c : cases) {
    // The attribute word selects whether the function uses IX as frame pointer; it is zeroed after
    // the loop so later tests do not inherit it.
    Attributes().current = c.attributes;
    // Reset so that stackOffset, which shifts the reach of locals, starts at zero for each case.
    Emission() = {};
    EXPECT_EQ(IsDirectlyAddressable(c.value), c.direct) << c.what;
  }
  Attributes().current = 0;
}

// Unlike the Corvid, an int or pointer local near SP is not direct here; only IX reaches a stack
// variable, and globals stay direct.
TEST_F(ExprValueOpsTest, OnTheZ180OnlyTheFramePointerReachesStackVariables) {
  struct Case {
    const char *what;
    ValueRecord value;
    uint16_t attributes;
    bool direct;
  } cases[] = {
      // Its address would have to be computed in HL, where the value goes.
      {"int local near SP", Value(kInt, ValueStorage::kAuto, 0, true, 10), 0, false},
      {"pointer local", Value(kChar, ValueStorage::kAuto, kLevelPointer, true, 4), 0, false},
      {"int local through IX", Value(kInt, ValueStorage::kAuto, 0, true, 4), kAttrUseIx, true},
      {"global", Value(kInt, ValueStorage::kGlobal, 0, true), 0, true},
  };
  SetCpu(TargetCpu::Z180);
  for (const Case &c : cases) {
    Attributes().current = c.attributes;
    Emission() = {};
    EXPECT_EQ(IsDirectlyAddressable(c.value), c.direct) << c.what;
  }
  Attributes().current = 0;
}

// At offset 250 the local is reachable with nothing pushed.
TEST_F(ExprValueOpsTest, DirectAddressingFollowsThePushesSinceTheFrame) {
  ValueRecord local = Value(kInt, ValueStorage::kAuto, 0, true, 250);
  SetCpu(TargetCpu::Corvid);
  Emission() = {};
  EXPECT_TRUE(IsDirectlyAddressable(local));
  // After four bytes are pushed the local sits as far from SP as offset 254, which the first
  // addressing test shows is out of reach.
  Emission().stackOffset = -4; // two words pushed move the local away from SP
  EXPECT_FALSE(IsDirectlyAddressable(local));
}

// A value is assignable when marked lvalue, or when it is a named int, pointer or long in memory.
// Constants, register results, array and function names, and structures not marked lvalue are
// refused with kMsgNotAssignable.
TEST_F(ExprValueOpsTest, AssignableValues) {
  struct Case {
    const char *what;
    ValueRecord value;
    bool assignable;
  } cases[] = {
      {"lvalue in registers", Value(kInt, ValueStorage::kPrimary, 0, true), true},
      {"lvalue structure", Value(TypeCode::Structure(0), ValueStorage::kGlobal, 0, true), true},
      {"named int not marked lvalue", Value(kInt, ValueStorage::kGlobal, 0), true},
      {"named pointer on the stack", Value(kChar, ValueStorage::kAuto, kLevelPointer), true},
      {"extern long", Value(kLong, ValueStorage::kExtern, 0), true},
      {"constant", MakeIntConstantValue(1), false},
      {"register result", Value(kInt, ValueStorage::kPrimary, 0), false},
      {"array name", Value(kInt, ValueStorage::kGlobal, kLevelArray), false},
      {"function name", Value(kInt, ValueStorage::kGlobal, kLevelFunction), false},
      {"named structure not marked lvalue", Value(TypeCode::Structure(0), ValueStorage::kGlobal, 0), false},
  };
  for (const Case &c : cases) {
    reported.Clear();
    EXPECT_EQ(CheckAssignable(c.value), c.assignable) << c.what;
    EXPECT_EQ(reported.Messages(), c.assignable ? std::vector<unsigned>{} : std::vector<unsigned>{kMsgNotAssignable})
        << c.what;
  }
}

TEST_F(ExprValueOpsTest, IndirectionTakesOneLevelAndWalksTheDimensions) {
  static const uint16_t dims[] = {3, 5};
  ValueRecord matrix = Value(kInt, ValueStorage::kGlobal, 0x11); // int m[3][5]
  matrix.dimensions = dims;
  EXPECT_EQ(ArrayDimensionProduct(matrix), 10);

  // Dereferencing an array level drops one level and advances dimensions by one entry; the row is
  // still an array, so not an lvalue.
  DereferenceValue(matrix); // m[i]: a row, itself an array
  EXPECT_EQ(matrix.declarator, 1u);
  EXPECT_EQ(matrix.dimensions, dims + 1);
  EXPECT_FALSE(matrix.IsLvalue());
  EXPECT_EQ(ArrayDimensionProduct(matrix), 2);

  // The last level yields the int element, now an lvalue, with wasLvalue set.
  DereferenceValue(matrix); // m[i][j]: an int object
  EXPECT_EQ(matrix.declarator, 0u);
  EXPECT_TRUE(matrix.IsLvalue());
  EXPECT_EQ(matrix.wasLvalue, 1);
  EXPECT_TRUE(upcalls->events.empty()) << "an array's elements lie at its own address";

  ValueRecord pointer = Value(kInt, ValueStorage::kAuto, 0x22, true); // int **p
  pointer.dimensions = dims;
  // A pointer level keeps the dimension list unchanged and loads p into the register, so storage
  // becomes kPrimary.
  DereferenceValue(pointer);
  EXPECT_EQ(pointer.declarator, 2u);
  EXPECT_EQ(pointer.dimensions, dims) << "a pointer level has no dimension of its own";
  EXPECT_EQ(ArrayDimensionProduct(pointer), 2);
  EXPECT_TRUE(reported.Messages().empty());
  // *p: the object lies where p points, so p itself is loaded first.
  EXPECT_EQ(upcalls->events, std::vector<std::string>{"load value"});
  EXPECT_EQ(pointer.storage, ValueStorage::kPrimary);
  EXPECT_TRUE(pointer.IsLvalue()) << "the register now holds the pointee's address";

  // A pointer value already in the register is not loaded again.
  upcalls->events.clear();
  ValueRecord held = Value(kInt, ValueStorage::kPrimary, kLevelPointer);
  // Storage is already kPrimary, so no load is requested and only the lvalue flag changes.
  DereferenceValue(held);
  EXPECT_TRUE(upcalls->events.empty());
  EXPECT_TRUE(held.IsLvalue());
}

TEST_F(ExprValueOpsTest, IndirectionOfAnAddressConstantLoadsItFirst) {
  // The constant address must be in the register before the object at it can be reached, hence one
  // "load value" request.
  ValueRecord address = MakeVoidPointerConstant(0x8000);
  address.type = kChar; // (char *)0x8000
  DereferenceValue(address);
  EXPECT_EQ(upcalls->events, std::vector<std::string>{"load value"});
  EXPECT_EQ(address.storage, ValueStorage::kPrimary);
  EXPECT_EQ(address.declarator, 0u);
  EXPECT_TRUE(address.IsLvalue()) << "the register now holds the object's address";
}

// With no level to remove an error is reported and the declarator is left as it was: kInt stays 0,
// and 0x23 stays 2 with kMsgNotIndirectable. The array case 0x21 without a dimension list reaches
// 2 with no message. All three end as lvalues, and none requests code.
TEST_F(ExprValueOpsTest, IndirectionWithoutALevelOrDimensionList) {
  struct Case {
    const char *what;
    ValueRecord value;
    std::vector<unsigned> messages;
    uint32_t declarator;
  } cases[] = {
      {"int", Value(kInt, ValueStorage::kGlobal, 0, true), {kMsgNotIndirectable}, 0},
      {"function returning a pointer", Value(kInt, ValueStorage::kGlobal, 0x23), {kMsgNotIndirectable}, 2},
      {"array without list", Value(kChar, ValueStorage::kExtern, 0x21), {}, 2},
  };
  for (Case &c : cases) {
    reported.Clear();
    DereferenceValue(c.value);
    EXPECT_EQ(reported.Messages(), c.messages) << c.what;
    EXPECT_EQ(c.value.declarator, c.declarator) << c.what;
    EXPECT_TRUE(c.value.IsLvalue()) << c.what;
  }
  EXPECT_TRUE(upcalls->events.empty());
}

} // namespace
} // namespace tsw
