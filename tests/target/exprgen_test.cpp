/*
 * Tests the expression generator in three ways: its constant folding against C's rules with a
 * 16-bit int and a 32-bit long, its seeded generation and its minimizer, and the programs it
 * renders as run by SDCC and by our compiler. The tests build nodes with MakeConstantNode and
 * MakeOperatorNode and read each node's op, value.type and value.bits straight back. Generated
 * programs are written to a temporary directory and checked there. kSdccFaults names, by seed, the
 * results SDCC is known to get wrong. GeneratedSeeds picks the seeds to run, and two tests keep
 * the CI sample kCiSeeds covering every feature and every kind of SDCC fault that the whole seed
 * range shows.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "runner/exprgen.h"
#include "runner/program_check.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using testing::kSdccStartup;
using tsw::testing::TempDir;

// Keeps the low 32 bits of the number, so a negative number arrives in two's complement: -1 is
// passed as 0xFFFFFFFF.
std::unique_ptr<ExprNode> Constant(ExprType type, int64_t number) {
  return MakeConstantNode({type, static_cast<uint32_t>(number)});
}

// Builds a binary operator node with the left operand first; the node's op, type and value are
// whatever MakeOperatorNode settles on.
std::unique_ptr<ExprNode> Binary(const char *op, std::unique_ptr<ExprNode> left, std::unique_ptr<ExprNode> right) {
  std::vector<std::unique_ptr<ExprNode>> operands;
  operands.push_back(std::move(left));
  operands.push_back(std::move(right));
  return MakeOperatorNode(ExprNode::Kind::Binary, op, std::move(operands));
}

TEST(ExprEvaluationTest, FollowsCWithSixteenBitInt) {
  using T = ExprType;
  // Each case folds left op right; opAfter is the operator the node ends with, and type and value
  // are the result.
  struct Case {
    const char *name;
    T leftType;
    int64_t left;
    const char *op;
    T rightType;
    int64_t right;
    const char *opAfter; // the operator kept: "^" where C leaves the result undefined
    T type;
    int64_t value;
  };
  // Worked numbers: 300 * 300 is 90000, which wraps mod 65536 to 24464. An int -1 meeting an
  // unsigned 1 becomes 65535, so < gives 0, while a long -1 meeting an unsigned 1 stays -1, so <
  // gives 1. In every "^" row the expected value is the operands XORed, e.g. 32767 ^ 1 is 32766
  // and -32768 ^ -1 is 32767.
  const Case cases[] = {
      {"int meets unsigned as unsigned", T::Int, -1, "<", T::Unsigned, 1, "<", T::Int, 0},
      {"unsigned meets long as long", T::Long, -1, "<", T::Unsigned, 1, "<", T::Int, 1},
      {"long meets unsigned long as unsigned", T::Long, -1, "<", T::UnsignedLong, 1, "<", T::Int, 0},
      {"unsigned wraps", T::Unsigned, 65535, "+", T::Int, 1, "+", T::Unsigned, 0},
      {"unsigned product wraps", T::Unsigned, 300, "*", T::Unsigned, 300, "*", T::Unsigned, 24464},
      {"unsigned long product wraps", T::UnsignedLong, 0xFFFFFFFF, "*", T::UnsignedLong, 0xFFFFFFFF, "*",
       T::UnsignedLong, 1},
      {"division truncates", T::Int, -7, "/", T::Int, 2, "/", T::Int, -3},
      {"remainder takes the dividend's sign", T::Int, -7, "%", T::Int, 2, "%", T::Int, -1},
      {"arithmetic right shift", T::Int, -4, ">>", T::Int, 15, ">>", T::Int, -1},
      {"long shift by 16", T::Long, 1, "<<", T::Int, 16, "<<", T::Long, 65536},
      {"shift keeps the left type", T::Unsigned, 0x8001, "<<", T::Long, 1, "<<", T::Unsigned, 2},
      {"int overflow", T::Int, 32767, "+", T::Int, 1, "^", T::Int, 32766},
      {"long overflow", T::Long, 0x40000000, "*", T::Int, 2, "^", T::Long, 0x40000002},
      {"division by zero", T::Int, 5, "%", T::Int, 0, "^", T::Int, 5},
      {"most negative by minus one", T::Int, -32768, "/", T::Int, -1, "^", T::Int, 32767},
      {"shift by the width", T::Unsigned, 1, "<<", T::Int, 16, "^", T::Unsigned, 17},
      {"negative shift count", T::Long, 1, ">>", T::Int, -1, "^", T::Long, -2},
      {"left shift of a negative int", T::Int, -1, "<<", T::Int, 1, "^", T::Int, -2},
      {"left shift out of a signed long", T::Long, 3, "<<", T::Int, 30, "^", T::Long, 29},
      {"logical and of longs", T::Long, 0x10000, "&&", T::Int, 2, "&&", T::Int, 1},
  };
  // The operator is checked as well as the value, so a fold that lands on the right number but
  // keeps an undefined operator still fails.
  for (const Case &c : cases) {
    auto node = Binary(c.op, Constant(c.leftType, c.left), Constant(c.rightType, c.right));
    EXPECT_EQ(node->op, c.opAfter) << c.name;
    EXPECT_EQ(node->value.type, c.type) << c.name;
    EXPECT_EQ(ExprNumber(node->value), c.value) << c.name;
  }
}

TEST(ExprEvaluationTest, UnaryConditionalAndCast) {
  std::vector<std::unique_ptr<ExprNode>> operands;
  // Negating -32768 would overflow int, so the node is expected to become "~", and ~(-32768) is
  // 32767.
  operands.push_back(Constant(ExprType::Int, -32768));
  auto negated = MakeOperatorNode(ExprNode::Kind::Unary, "-", std::move(operands));
  EXPECT_EQ(negated->op, "~") << "the most negative int has no negation";
  EXPECT_EQ(ExprNumber(negated->value), 32767);

  operands.clear();
  // Unsigned negation wraps: -5 mod 65536 is 65531.
  operands.push_back(Constant(ExprType::Unsigned, 5));
  auto minus = MakeOperatorNode(ExprNode::Kind::Unary, "-", std::move(operands));
  EXPECT_EQ(ExprNumber(minus->value), 65531);

  operands.clear();
  // The condition 0 picks the third operand, -1, which in the common type unsigned is 65535.
  operands.push_back(Constant(ExprType::Int, 0));
  operands.push_back(Constant(ExprType::Unsigned, 1));
  operands.push_back(Constant(ExprType::Int, -1));
  auto conditional = MakeOperatorNode(ExprNode::Kind::Conditional, "?:", std::move(operands));
  EXPECT_EQ(conditional->value.type, ExprType::Unsigned) << "the branches meet in their common type";
  EXPECT_EQ(ExprNumber(conditional->value), 65535);

  operands.clear();
  // The cast to int keeps the low 16 bits: 0x8765 is 34661, which read as signed is 34661 - 65536
  // = -30875.
  operands.push_back(Constant(ExprType::Long, 0x12348765));
  auto cast = MakeOperatorNode(ExprNode::Kind::Cast, "", std::move(operands), ExprType::Int);
  EXPECT_EQ(ExprNumber(cast->value), -30875);
}

// The same seed must render the same text and another seed different text; the loop then checks 50
// seeds for their result count and bracket nesting.
TEST(ExprGeneratorTest, IsDeterministicAndBounded) {
  ExprLimits limits;
  limits.maxDepth = 3;
  std::string first = RenderExprProgram(GenerateExprProgram(7, limits));
  EXPECT_EQ(first, RenderExprProgram(GenerateExprProgram(7, limits)));
  EXPECT_NE(first, RenderExprProgram(GenerateExprProgram(8, limits)));
  // Depth 3 with masked shift counts nests at most two more brackets per
  // level than the operators themselves.
  for (uint64_t seed = 0; seed < 50; ++seed) {
    ExprProgram program = GenerateExprProgram(seed, limits);
    ASSERT_EQ(program.results.size(), size_t(limits.results));
    std::string text = RenderExprProgram(program);
    // depth tracks the open brackets while the rendered text is scanned; with maxDepth 3 the bound
    // is 2 + 3 * 3 = 11.
    int depth = 0, deepest = 0;
    for (char c : text) {
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      deepest = std::max(deepest, depth);
    }
    EXPECT_LE(deepest, 2 + 3 * limits.maxDepth) << text;
  }
}

// Searches the whole tree depth first for a binary node with this operator; nodes of other kinds
// with the same spelling do not count.
bool HasOperator(const ExprNode &node, const std::string &op) {
  if (node.kind == ExprNode::Kind::Binary && node.op == op)
    return true;
  for (const auto &operand : node.operands)
    if (HasOperator(*operand, op))
      return true;
  return false;
}

// Every node left is a constant or leads to a division.
bool OnlyConstantsBesideDivisions(const ExprNode &node) {
  // A non-constant node passes only if a division lies in its own subtree, so a node such as a sum
  // of two constants with no division below it fails.
  if (node.kind == ExprNode::Kind::Constant)
    return true;
  if (!HasOperator(node, "/"))
    return false;
  for (const auto &operand : node.operands)
    if (!OnlyConstantsBesideDivisions(*operand))
      return false;
  return true;
}

TEST(ExprGeneratorTest, MinimizesToOneResultOfConstantsButTheCulprit) {
  // A stand-in fault: the program fails while a division is left in it.
  auto stillFails = [](const ExprProgram &program) {
    for (const auto &result : program.results)
      if (HasOperator(*result, "/"))
        return true;
    return false;
  };
  ExprLimits limits;
  limits.maxDepth = 5;
  for (uint64_t seed = 0; seed < 20; ++seed) {
    ExprProgram program = GenerateExprProgram(seed, limits);
    // Only results that hold a division are taken as culprits, since the predicate cannot fail on
    // a result without one.
    for (size_t culprit = 0; culprit < program.results.size(); ++culprit) {
      if (!HasOperator(*program.results[culprit], "/"))
        continue;
      // The reduced program must be one result, still fail, have every node off the division paths
      // turned into a constant, and keep the culprit's bits and type, so reducing must not change
      // what the result computes.
      ExprProgram smallest = MinimizeExprProgram(program, culprit, stillFails);
      ASSERT_EQ(smallest.results.size(), 1u);
      EXPECT_TRUE(stillFails(smallest));
      EXPECT_TRUE(OnlyConstantsBesideDivisions(*smallest.results[0])) << RenderExprProgram(smallest);
      EXPECT_EQ(smallest.results[0]->value.bits, program.results[culprit]->value.bits);
      EXPECT_EQ(smallest.results[0]->value.type, program.results[culprit]->value.type);
    }
  }
}

TEST(ExprGeneratorTest, KeepsEveryResultWhenOneAloneDoesNotFail) {
  ExprProgram program = GenerateExprProgram(3);
  // The predicate fails only on programs of two or more results, so no single result is enough;
  // the test expects the rendered program back unchanged, expressions included.
  ExprProgram kept = MinimizeExprProgram(program, 0, [](const ExprProgram &p) { return p.results.size() > 1; });
  EXPECT_EQ(RenderExprProgram(kept), RenderExprProgram(program));
}

// Seeds whose programs SDCC gets wrong, each result checked by hand (and
// built right by our compiler); a result SDCC gets right again is to be
// dropped from here. No results listed: SDCC cannot build the program.
struct SdccFault {
  uint64_t seed;
  // Indices into the seed's generated results; AgreesOnTheOracle expects exactly this set back
  // from ResultsWithWrongValues.
  std::set<size_t> results;
  const char *reason;
};

// Several seeds share these reasons, and faults are grouped by the reason's text, so each distinct
// text counts as one kind of fault for the CI sample test.
constexpr const char *kComparesAsSigned = "it compares a signed and an unsigned operand as two signed values";
constexpr const char *kConditionalType = "it gives a conditional of mixed types the type of one branch";
constexpr const char *kTruthType = "it gives a comparison's or logical operator's 0/1 a type of its own, not int";
constexpr const char *kLongArithmetic = "its unsigned long arithmetic on mixed operands loses or shifts bits";

// Seeds are listed in ascending order, each at most once, and all fall inside the seed range
// below.
const SdccFault kSdccFaults[] = {
    {32, {1, 2}, kComparesAsSigned},
    {40, {4}, "it divides by a conditional of a long and an unsigned long as signed"},
    {50, {4}, kLongArithmetic},
    {60, {5}, kComparesAsSigned},
    {74, {2}, kComparesAsSigned},
    {83, {0}, kTruthType},
    {101, {0}, kLongArithmetic},
    {105, {0}, kLongArithmetic},
    {110, {4}, kConditionalType},
    {114, {5}, kComparesAsSigned},
    {122, {3}, kComparesAsSigned},
    {123, {5}, kComparesAsSigned},
    {125, {}, "it stops with an internal error of its code generator"},
    {130, {2}, kComparesAsSigned},
    {139, {2}, kTruthType},
    {143, {5}, kComparesAsSigned},
    {147, {0}, kComparesAsSigned},
    {159, {5}, kConditionalType},
    {161, {1}, kComparesAsSigned},
    {179, {1}, kTruthType},
    {187, {0}, kComparesAsSigned},
    {188, {5}, kComparesAsSigned},
    {194, {3}, kConditionalType},
    {209, {0}, kComparesAsSigned},
    {233, {1}, "it divides an unsigned long by a long as signed"},
    {235, {1}, kComparesAsSigned},
    {245, {5}, kLongArithmetic},
    {260, {2}, "it shifts in the type of the count (an unsigned long conditional)"},
    {264, {1}, kComparesAsSigned},
    {277, {2}, "its unsigned long remainder of -1L by an unsigned long is wrong"},
    {278, {0}, kComparesAsSigned},
    {285, {4}, kComparesAsSigned},
    {287, {0}, kLongArithmetic},
    {297, {5}, kLongArithmetic},
    {298, {4}, kLongArithmetic},
    {299, {2}, kComparesAsSigned},
    {301, {5}, kConditionalType},
    {305, {4}, kConditionalType},
    {309, {4}, "it compares an int with an unsigned long constant as two signed 16-bit values"},
    {338, {0, 4}, kComparesAsSigned},
    {362, {4}, kComparesAsSigned},
    {363, {3}, kComparesAsSigned},
    {366, {0}, kLongArithmetic},
    {369, {3}, kLongArithmetic},
    {372, {2}, kComparesAsSigned},
    {386, {0}, "it shifts an unsigned shifted by a long count as signed"},
};

// A linear scan; nullptr means SDCC is expected to get every result of that seed's program right.
const SdccFault *FindSdccFault(uint64_t seed) {
  for (const SdccFault &fault : kSdccFaults)
    if (fault.seed == seed)
      return &fault;
  return nullptr;
}

// What a generated program exercises: each operator with its operands'
// types and its own, each cast from and to, each leaf's kind and type.
void AddFeatures(const ExprNode &node, std::set<std::string> &features) {
  // One feature per node: the kind's number, the operator text, the result type's number, then
  // each operand's type in order. A constant has no operator or operands, so its feature holds
  // only kind and type, and the set keeps each distinct string once.
  std::string feature = fmt::format("{}{} {}", int(node.kind), node.op, int(node.value.type));
  for (const auto &operand : node.operands) {
    feature += fmt::format(" {}", int(operand->value.type));
    AddFeatures(*operand, features);
  }
  features.insert(feature);
}

// Uses the generator's default limits, the same ones the parameterized tests render with.
std::set<std::string> FeaturesOf(uint64_t seed) {
  std::set<std::string> features;
  for (const auto &result : GenerateExprProgram(seed).results)
    AddFeatures(*result, features);
  return features;
}

// A half-open range, so the whole range is seeds 1 to 400.
constexpr uint64_t kFirstSeed = 1, kSeedsPastLast = 401;

// The seeds CI runs: a sample that shows every feature the whole range
// shows, chosen greedily (the seed that adds the most features first) after
// the first seed of each kind of SDCC fault, whose expressions mix types the
// way compilers get wrong. scripts/soak-generated.sh runs the whole range.
constexpr uint64_t kCiSeeds[] = {3, 17, 18, 20, 24, 32, 38, 40, 41, 47, 50, 55, 59, 79, 83, 84, 110, 112, 125, 138, 149, 156, 185, 187, 233, 260, 277, 294, 309, 332, 357, 386};

std::vector<uint64_t> GeneratedSeeds() {
  // An unset variable, or any value but exactly "all", gives the CI sample; "all" gives every seed
  // in the range.
  const char *choice = std::getenv("TSW_GENERATED_SEEDS");
  if (!choice || std::string_view(choice) != "all")
    return {std::begin(kCiSeeds), std::end(kCiSeeds)};
  std::vector<uint64_t> seeds;
  for (uint64_t seed = kFirstSeed; seed < kSeedsPastLast; ++seed)
    seeds.push_back(seed);
  return seeds;
}

// The sample keeps what the whole range proves; when the generator learns
// something new, the failure names the seeds to add.
TEST(ExprGeneratorTest, TheCiSampleShowsEveryFeatureOfTheWholeRange) {
  std::map<uint64_t, std::set<std::string>> featuresOf;
  // The features of every seed are computed once, since each round of the greedy loop below reads
  // them again.
  for (uint64_t seed = kFirstSeed; seed < kSeedsPastLast; ++seed)
    featuresOf[seed] = FeaturesOf(seed);
  std::set<std::string> covered;
  for (uint64_t seed : kCiSeeds)
    covered.merge(FeaturesOf(seed));
  std::vector<uint64_t> wanted;
  // A greedy cover of what the sample misses: each round takes the seed that adds the most
  // uncovered features and stops when no seed adds any. On a tie the lowest seed wins, because the
  // map iterates in ascending order and only a strictly larger count replaces the best.
  for (;;) {
    uint64_t best = 0;
    size_t mostFresh = 0;
    for (const auto &[seed, features] : featuresOf) {
      size_t fresh = std::count_if(features.begin(), features.end(),
                                   [&](const std::string &feature) { return !covered.contains(feature); });
      if (fresh > mostFresh) {
        best = seed;
        mostFresh = fresh;
      }
    }
    if (mostFresh == 0)
      break;
    wanted.push_back(best);
    covered.insert(featuresOf[best].begin(), featuresOf[best].end());
  }
  // Any seed found here means the sample misses a feature the range shows; the message lists those
  // seeds in the order they were chosen.
  EXPECT_TRUE(wanted.empty()) << "features of the range the sample misses; add the seeds "
                              << ::testing::PrintToString(wanted);
}

TEST(ExprGeneratorTest, TheCiSampleHoldsASeedOfEachKindOfSdccFault) {
  std::set<std::string> reasons, sampled;
  // Reasons are compared as text, so a reason used by one seed alone, such as seed 40's, needs
  // that very seed in kCiSeeds.
  for (const SdccFault &fault : kSdccFaults) {
    reasons.insert(fault.reason);
    if (std::find(std::begin(kCiSeeds), std::end(kCiSeeds), fault.seed) != std::end(kCiSeeds))
      sampled.insert(fault.reason);
  }
  EXPECT_EQ(sampled, reasons);
}

// Generated programs run on the oracle must give the values worked out by the
// generator: this proves the generator's arithmetic and SDCC's against each
// other. Where SDCC is known wrong, it must still be wrong in those results
// only.
class GeneratedProgramTest : public ::testing::TestWithParam<uint64_t> {};

TEST_P(GeneratedProgramTest, AgreesOnTheOracle) {
  TempDir dir;
  std::string source = dir.Write("expr.c", RenderExprProgram(GenerateExprProgram(GetParam())));
  // CheckProgramWithSdcc returns one string per problem; an empty list means every result matched
  // the generator's values.
  std::vector<std::string> problems = CheckProgramWithSdcc(source, kSdccStartup, dir.path());
  const SdccFault *fault = FindSdccFault(GetParam());
  // With no known fault, every problem fails the test, with the program source attached.
  if (!fault) {
    for (const std::string &problem : problems)
      ADD_FAILURE() << problem << "\n" << dir.Read("expr.c");
    return;
  }
  // A known fault must reproduce exactly: a newly wrong result and a result that is right again
  // both break the equality. A build fault must still produce problems but no wrong value.
  const std::set<size_t> wrong = ResultsWithWrongValues(problems);
  if (fault->results.empty())
    EXPECT_TRUE(wrong.empty() && !problems.empty()) << "SDCC builds it now: " << fault->reason;
  else
    EXPECT_EQ(wrong, fault->results) << fault->reason << "\n" << dir.Read("expr.c");
}

// Our compiler's build of the same programs must give the generator's
// values, SDCC's faults aside.
TEST_P(GeneratedProgramTest, OurCompilerGivesTheGeneratorsValues) {
  TempDir dir;
  std::string source = dir.Write("expr.c", RenderExprProgram(GenerateExprProgram(GetParam())));
  TswccBuildRequest request = testing::OurBuildRequest();
  request.outputDir = dir / "tswcc";
  // The output directory must exist before the build. No SDCC fault is excused here, since our
  // compiler is expected to match every result.
  std::filesystem::create_directories(request.outputDir);
  for (const std::string &problem : CheckProgramWithTswcc(source, request))
    ADD_FAILURE() << problem << "\n" << dir.Read("expr.c");
}

// GeneratedSeeds reads TSW_GENERATED_SEEDS when the parameters are generated, so the variable must
// be set before the test binary starts.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedProgramTest, ::testing::ValuesIn(GeneratedSeeds()));

} // namespace
} // namespace tsw::target
