#include "runner/progen.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>
#include <regex>

namespace tsw::target {
namespace {

enum class T { Char, Int, Unsigned, Long, UnsignedLong, Float };
constexpr T kScalarTypes[] = {T::Char, T::Int, T::Unsigned, T::Long, T::UnsignedLong, T::Float};
constexpr T kIntegerTypes[] = {T::Char, T::Int, T::Unsigned, T::Long, T::UnsignedLong};
// A program without floats is one cc65 can judge, where its frames fit:
// cc65 refuses a function whose locals take near 256 bytes.
constexpr int kFloatlessFrameBytes = 160;

const char *TypeText(T type) {
  switch (type) {
  case T::Char: return "char";
  case T::Int: return "int";
  case T::Unsigned: return "unsigned";
  case T::Long: return "long";
  case T::UnsignedLong: return "unsigned long";
  case T::Float: return "float";
  }
  return "int";
}

int TypeSize(T type) {
  switch (type) {
  case T::Char: return 1;
  case T::Int:
  case T::Unsigned: return 2;
  default: return 4;
  }
}

bool IsLong(T type) { return type == T::Long || type == T::UnsignedLong; }
bool IsWide(T type) { return IsLong(type) || type == T::Float; }

// A value converts to `to` without a cast only where C and the dialect
// agree and the value stays exact: never from float to an integer, nor from
// a long to float.
bool ConvertsImplicitly(T from, T to) {
  if (from == T::Float)
    return to == T::Float;
  if (to == T::Float)
    return !IsLong(from);
  return true;
}

// A float's exactness: its magnitude is below 2^magnitude and it is a
// multiple of 2^-fraction. Single precision holds it exactly while the two
// add up to no more than its 24 bits.
struct Exactness {
  int magnitude = 0;
  int fraction = 0;
};
constexpr int kFloatBits = 24;
constexpr Exactness kStoredFloat{16, 4};
// Whole divisors only: SDCC divides a float by a fraction wrong
// (programs/float_divide_by_half.c), which would hide our results.
constexpr const char *kFloatDivisors[] = {"2.0", "4.0", "(-4.0)", "(-2.0)"};
// Brings an exact float back to a stored float's range: its sixteenths,
// truncated, modulo 2^20.
constexpr const char *kFloatNormalForm = "((float)((long)(({}) * 16.0) % 1048576L) / 16.0)";

bool FitsStored(Exactness e) { return e.magnitude <= kStoredFloat.magnitude && e.fraction <= kStoredFloat.fraction; }

struct Member {
  std::string name;
  T type = T::Int;
  int count = 0; // elements of an array member, 0 for a scalar
};

struct Aggregate {
  std::string name; // "struct S0" or "union U1"
  std::vector<Member> members;
  int size = 0;
};

enum class VarKind { Scalar, Array, Record, RecordArray, RecordPointer, ScalarPointer };

struct Var {
  std::string name;
  VarKind kind = VarKind::Scalar;
  T type = T::Int;
  int aggregate = -1;
  int count = 0;
  bool writable = true;
  bool global = false;
};

struct Function {
  std::string name;
  bool returnsValue = false;
  T returnType = T::Int;
  std::vector<Var> params;
  bool recursive = false; // its first parameter counts the depth down
  int cost = 1;           // the calls one call of it makes, itself included
};

// The calls a function's body may make, counted through its callees, so
// that a program's run stays short.
constexpr int kCallBudget = 24;

// A plain C expression text with, for a float, its exactness.
struct Expr {
  std::string text;
  Exactness exact;
};

// Whether two variables may share storage: one variable, or a pointer and
// what it may point to (a scalar pointer any scalar or array of its type, a
// structure pointer any structure of its type).
bool MayOverlap(const Var &a, const Var &b) {
  if (a.name == b.name)
    return true;
  auto pointsInto = [](const Var &pointer, const Var &other) {
    if (pointer.kind == VarKind::ScalarPointer)
      return other.aggregate < 0 && other.type == pointer.type;
    return pointer.kind == VarKind::RecordPointer && other.aggregate == pointer.aggregate;
  };
  return pointsInto(a, b) || pointsInto(b, a);
}

// An lvalue stepped after its value is taken: "*p++" would step the
// pointer.
std::string PostStep(const std::string &path, const char *step) {
  return path.starts_with("*") ? fmt::format("({}){}", path, step) : path + step;
}

ProgramUnit Line(std::string text, bool keep = false) {
  ProgramUnit unit;
  unit.head = std::move(text);
  unit.keep = keep;
  return unit;
}

ProgramUnit Block(std::string head, std::vector<ProgramUnit> body, std::string tail, bool keep = false) {
  ProgramUnit unit;
  unit.head = std::move(head);
  unit.body = std::move(body);
  unit.tail = std::move(tail);
  unit.keep = keep;
  return unit;
}

class Generator {
public:
  Generator(uint64_t seed, const ProgramLimits &limits) : random_(seed), limits_(limits) {}

  GeneratedProgram Generate();

private:
  int Below(int n) { return n <= 1 ? 0 : int(random_() % uint64_t(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename Range> auto Pick(const Range &range) { return range[Below(int(std::size(range)))]; }
  bool HasFloats() const { return scalarTypes_.back() == T::Float; }

  // ---- declarations
  void MakeAggregates();
  void MakeGlobals(GeneratedProgram &program);
  std::string Declaration(const Var &var) const;
  std::vector<ProgramUnit> Initialise(const Var &var, const std::string &counter);
  std::string MemberInitialValue(T type, const std::string &counter);
  int VarBytes(const Var &var) const;
  ProgramUnit MakeFunction(Function &function, bool isMain);

  // ---- expressions
  std::string Constant(T type);
  std::string FloatConstant(Exactness &exact);
  std::string Index(int count);
  bool HasMember(const Aggregate &aggregate, T type) const;
  bool Provides(const Var &var, T type, bool forWrite) const;
  std::string MemberPath(const std::string &record, const Aggregate &aggregate, T type);
  std::string RecordText(const Var &var);
  std::string Path(T type, bool forWrite, bool plainOnly = false, Var *chosen = nullptr);
  std::vector<Var> Mentioned(const std::string &text) const;
  std::string IntegerExpr(T type, int depth);
  std::string IntegerLeaf(T type);
  std::string CharExpr(int depth);
  Expr FloatExpr(int depth);
  Expr FloatLeaf();
  Expr AnyExpr(T type, int depth);
  std::string StoredFloat(int depth);
  std::string Condition(int depth);
  std::string ValueFor(T type, int depth);

  // ---- statements
  std::vector<ProgramUnit> Statements(int count, int depth);
  ProgramUnit Statement(int depth);
  ProgramUnit Assignment();
  ProgramUnit CompoundAssignment();
  ProgramUnit SideEffectOperation(int depth);
  ProgramUnit RecordAssignment();
  ProgramUnit Loop(int depth);
  ProgramUnit Switch(int depth);
  ProgramUnit Call();
  std::string CallText(const Function &callee, bool recursion);

  std::mt19937_64 random_;
  ProgramLimits limits_;
  // The types of the program's variables: without float in a program for
  // cc65, which has none.
  std::vector<T> scalarTypes_;
  std::vector<Aggregate> aggregates_;
  std::vector<Var> globals_;
  std::vector<Var> scope_; // globals, then the current function's parameters and locals
  std::vector<Function> functions_;
  std::vector<Var> results_;
  Function *current_ = nullptr;
  int currentIndex_ = 0;
  std::vector<std::string> activeCounters_; // loop counters of the enclosing loops
  int loopDepth_ = 0;
  int callCost_ = 0;
  int recursiveCallsLeft_ = 0;
  int indexNesting_ = 0;
};

// ---- declarations ------------------------------------------------------------------

void Generator::MakeAggregates() {
  const int count = Between(2, 4);
  for (int i = 0; i < count; ++i) {
    Aggregate aggregate;
    const bool isUnion = i == count - 1;
    aggregate.name = isUnion ? fmt::format("union U{}", i) : fmt::format("struct S{}", i);
    const int members = Between(2, 5);
    for (int m = 0; m < members; ++m) {
      Member member;
      member.name = fmt::format("m{}", m);
      // A union holds integers only: a float read from an integer's bytes
      // need not be exact.
      member.type = isUnion ? Pick(kIntegerTypes) : Pick(scalarTypes_);
      if (Chance(25))
        member.count = Between(2, 6);
      aggregate.members.push_back(member);
    }
    int size = 0;
    for (const Member &member : aggregate.members)
      size = isUnion ? std::max(size, TypeSize(member.type) * std::max(member.count, 1))
                     : size + TypeSize(member.type) * std::max(member.count, 1);
    if (isUnion) {
      // The bytes as chars cover the whole union, so that it is set all
      // through before any member is read.
      aggregate.members.insert(aggregate.members.begin(), {"all", T::Char, size});
    } else if (!limits_.oddStructureSizes && (size & (size - 1)) != 0) {
      int padded = 1;
      while (padded < size)
        padded *= 2;
      aggregate.members.push_back({"pad", T::Char, padded - size});
      size = padded;
    }
    aggregate.size = size;
    aggregates_.push_back(aggregate);
  }
}

std::string Generator::Declaration(const Var &var) const {
  switch (var.kind) {
  case VarKind::Scalar: return fmt::format("{} {}", TypeText(var.type), var.name);
  case VarKind::Array: return fmt::format("{} {}[{}]", TypeText(var.type), var.name, var.count);
  case VarKind::Record: return fmt::format("{} {}", aggregates_[var.aggregate].name, var.name);
  case VarKind::RecordArray: return fmt::format("{} {}[{}]", aggregates_[var.aggregate].name, var.name, var.count);
  case VarKind::RecordPointer: return fmt::format("{} *{}", aggregates_[var.aggregate].name, var.name);
  case VarKind::ScalarPointer: return fmt::format("{} *{}", TypeText(var.type), var.name);
  }
  return {};
}

int Generator::VarBytes(const Var &var) const {
  switch (var.kind) {
  case VarKind::Scalar: return TypeSize(var.type);
  case VarKind::Array: return TypeSize(var.type) * var.count;
  case VarKind::Record: return aggregates_[var.aggregate].size;
  case VarKind::RecordArray: return aggregates_[var.aggregate].size * var.count;
  default: return 2;
  }
}

std::string Generator::MemberInitialValue(T type, const std::string &counter) {
  // Small values in the counter, exact for a float.
  const int step = Between(1, 90), offset = Between(-60, 60);
  switch (type) {
  case T::Float: return fmt::format("(float)({} * {} + ({})) * 0.25", counter, step % 16, offset);
  case T::Char: return fmt::format("(char)({} * {} + {})", counter, step, offset + 60);
  default: return fmt::format("({})({} * {} + ({}))", TypeText(type), counter, step, offset);
  }
}

// The statements that set every byte of a variable before it is read;
// they are kept by the reducer, as the program would read garbage without.
std::vector<ProgramUnit> Generator::Initialise(const Var &var, const std::string &counter) {
  std::vector<ProgramUnit> units;
  auto line = [&](std::string text) { units.push_back(Line(std::move(text), true)); };
  switch (var.kind) {
  case VarKind::Scalar: line(fmt::format("{} = {};", var.name, Constant(var.type))); break;
  case VarKind::Array:
    line(fmt::format("for ({0} = 0; {0} < {1}; {0}++) {2}[{0}] = {3};", counter, var.count, var.name,
                     MemberInitialValue(var.type, counter)));
    break;
  case VarKind::Record: {
    // A structure copy: from another global of its type or from its
    // type's initial value.
    std::string source = fmt::format("init{}", var.aggregate);
    for (const Var &other : globals_)
      if (!var.global && other.writable && other.kind == VarKind::Record && other.aggregate == var.aggregate &&
          Chance(50))
        source = other.name;
    line(fmt::format("{} = {};", var.name, source));
    break;
  }
  case VarKind::RecordArray:
    line(fmt::format("for ({0} = 0; {0} < {1}; {0}++) {2}[{0}] = init{3};", counter, var.count, var.name,
                     var.aggregate));
    break;
  case VarKind::RecordPointer: {
    std::vector<std::string> targets;
    for (const Var &other : scope_)
      if (other.aggregate == var.aggregate && other.writable && other.name != var.name) {
        if (other.kind == VarKind::Record)
          targets.push_back("&" + other.name);
        else if (other.kind == VarKind::RecordArray)
          targets.push_back(fmt::format("&{}[{}]", other.name, Below(other.count)));
      }
    line(fmt::format("{} = {};", var.name, Pick(targets)));
    break;
  }
  case VarKind::ScalarPointer: {
    std::vector<std::string> targets;
    for (const Var &other : scope_)
      if (other.type == var.type && other.writable) {
        if (other.kind == VarKind::Scalar)
          targets.push_back("&" + other.name);
        else if (other.kind == VarKind::Array)
          targets.push_back(fmt::format("&{}[{}]", other.name, Below(other.count)));
      }
    line(fmt::format("{} = {};", var.name, Pick(targets)));
    break;
  }
  }
  return units;
}

void Generator::MakeGlobals(GeneratedProgram &program) {
  for (const Aggregate &aggregate : aggregates_) {
    std::vector<ProgramUnit> members;
    for (const Member &member : aggregate.members)
      members.push_back(Line(member.count ? fmt::format("{} {}[{}];", TypeText(member.type), member.name, member.count)
                                          : fmt::format("{} {};", TypeText(member.type), member.name),
                             true));
    program.units.push_back(Block(aggregate.name + " {", std::move(members), "};", true));
  }
  for (int i = 0; i < int(aggregates_.size()); ++i) {
    const Aggregate &aggregate = aggregates_[i];
    std::vector<std::string> values;
    for (const Member &member : aggregate.members) {
      if (member.count == 0) {
        values.push_back(Constant(member.type));
        continue;
      }
      std::vector<std::string> elements;
      for (int e = 0; e < member.count; ++e)
        elements.push_back(Constant(member.type));
      values.push_back(fmt::format("{{{}}}", fmt::join(elements, ", ")));
      if (aggregate.name.starts_with("union"))
        break; // a union's initialiser sets its first member: all of it
    }
    Var init{fmt::format("init{}", i), VarKind::Record, T::Int, i};
    init.writable = false;
    init.global = true;
    globals_.push_back(init);
    program.units.push_back(
        Line(fmt::format("const {} {} = {{{}}};", aggregate.name, init.name, fmt::join(values, ", ")), true));
  }
  int n = 0;
  // Inputs: initialised, only read; some const, of every width.
  for (int i = Between(3, 6); i > 0; --i) {
    Var var{fmt::format("in{}", n++), VarKind::Scalar, Pick(scalarTypes_)};
    var.writable = false;
    var.global = true;
    const bool isConst = Chance(60);
    if (Chance(30)) {
      var.kind = VarKind::Array;
      var.count = Between(2, 6);
      std::string values;
      for (int e = 0; e < var.count; ++e)
        values += (e ? ", " : "") + Constant(var.type);
      program.units.push_back(Line(fmt::format("{}{} = {{{}}};", isConst ? "const " : "", Declaration(var), values)));
    } else {
      program.units.push_back(
          Line(fmt::format("{}{} = {};", isConst ? "const " : "", Declaration(var), Constant(var.type))));
    }
    globals_.push_back(var);
  }
  // Results: every writable global scalar and array.
  for (T type : scalarTypes_) {
    Var var{fmt::format("r_g{}", n++), VarKind::Scalar, type};
    if (Chance(40)) {
      var.kind = VarKind::Array;
      var.count = Between(2, 8);
    }
    var.global = true;
    globals_.push_back(var);
    results_.push_back(var);
  }
  // Structures, unions and arrays of them: folded into results at the end.
  for (int i = 0; i < int(aggregates_.size()); ++i) {
    Var record{fmt::format("gs{}", n++), VarKind::Record, T::Int, i};
    record.global = true;
    globals_.push_back(record);
    if (Chance(70)) {
      Var array{fmt::format("ga{}", n++), VarKind::RecordArray, T::Int, i, Between(2, 6)};
      array.global = true;
      globals_.push_back(array);
    }
  }
  for (const Var &var : globals_)
    if (var.writable && !var.name.starts_with("r_"))
      program.units.push_back(Line(Declaration(var) + ";", true));
}

// ---- expressions -------------------------------------------------------------------

std::string Generator::Constant(T type) {
  const bool small = Chance(60);
  switch (type) {
  case T::Char: return fmt::format("{}", Below(256));
  case T::Int: {
    const int value = small ? Between(-20, 20) : Between(-32767, 32767);
    return value < 0 ? fmt::format("({})", value) : fmt::format("{}", value);
  }
  case T::Unsigned: return fmt::format("{}u", small ? Below(20) : Below(65536));
  case T::Long: {
    const long value = small ? Between(-300, 300) : long(int32_t(random_() & 0x7FFFFFFF) - (1 << 30) * Below(2));
    return value < 0 ? fmt::format("({}L)", value) : fmt::format("{}L", value);
  }
  case T::UnsignedLong: return fmt::format("{}UL", small ? uint32_t(Below(300)) : uint32_t(random_()));
  case T::Float: {
    Exactness exact;
    return FloatConstant(exact);
  }
  }
  return "0";
}

std::string Generator::FloatConstant(Exactness &exact) {
  const int quarters = Between(-255, 255);
  exact = {6, 2};
  static constexpr const char *kFractions[] = {"0", "25", "5", "75"};
  const int whole = std::abs(quarters) / 4;
  const std::string text = fmt::format("{}.{}", whole, kFractions[std::abs(quarters) % 4]);
  return quarters < 0 ? "(-" + text + ")" : text;
}

std::string Generator::Index(int count) {
  const bool powerOfTwo = (count & (count - 1)) == 0;
  if (Chance(35) || count == 1 || indexNesting_ > 1)
    return fmt::format("[{}]", Below(count));
  if (!activeCounters_.empty() && Chance(50)) {
    const std::string counter = Pick(activeCounters_);
    return powerOfTwo ? fmt::format("[{} & {}]", counter, count - 1) : fmt::format("[{} % {}]", counter, count);
  }
  // A plain variable, as an index expression of its own would make the
  // expressions too big for SDCC to compile in time.
  ++indexNesting_;
  std::string index = Path(T::Int, false, true);
  --indexNesting_;
  if (index.empty())
    index = Constant(T::Int);
  return powerOfTwo ? fmt::format("[({}) & {}]", index, count - 1)
                    : fmt::format("[(unsigned)({}) % {}u]", index, count);
}

bool Generator::HasMember(const Aggregate &aggregate, T type) const {
  return std::any_of(aggregate.members.begin(), aggregate.members.end(),
                     [&](const Member &m) { return m.type == type; });
}

bool Generator::Provides(const Var &var, T type, bool forWrite) const {
  if (forWrite && !var.writable)
    return false;
  switch (var.kind) {
  case VarKind::Scalar:
  case VarKind::Array:
  case VarKind::ScalarPointer: return var.type == type;
  default: return HasMember(aggregates_[var.aggregate], type);
  }
}

std::string Generator::MemberPath(const std::string &record, const Aggregate &aggregate, T type) {
  std::vector<const Member *> members;
  for (const Member &member : aggregate.members)
    if (member.type == type)
      members.push_back(&member);
  const Member &member = *Pick(members);
  return record + member.name + (member.count ? Index(member.count) : "");
}

std::string Generator::RecordText(const Var &var) {
  switch (var.kind) {
  case VarKind::Record: return var.name;
  case VarKind::RecordArray: return var.name + Index(var.count);
  default: return "*" + var.name;
  }
}

// An lvalue of `type`, or an empty text where none is in scope; only a
// variable of its own name where `plainOnly`.
std::string Generator::Path(T type, bool forWrite, bool plainOnly, Var *chosen) {
  std::vector<const Var *> candidates;
  for (const Var &var : scope_)
    if (Provides(var, type, forWrite) && (!plainOnly || var.kind == VarKind::Scalar))
      candidates.push_back(&var);
  if (candidates.empty())
    return {};
  const Var var = *Pick(candidates);
  if (chosen)
    *chosen = var;
  switch (var.kind) {
  case VarKind::Scalar: return var.name;
  case VarKind::Array: return var.name + Index(var.count);
  case VarKind::ScalarPointer: return "*" + var.name;
  case VarKind::Record: return MemberPath(var.name + ".", aggregates_[var.aggregate], type);
  case VarKind::RecordArray: return MemberPath(var.name + Index(var.count) + ".", aggregates_[var.aggregate], type);
  case VarKind::RecordPointer: return MemberPath(var.name + "->", aggregates_[var.aggregate], type);
  }
  return {};
}

std::string Generator::IntegerLeaf(T type) {
  if (Chance(30))
    return Constant(type);
  if (Chance(12)) {
    // A conversion from another type.
    T from = Pick(scalarTypes_);
    if (from == T::Float) {
      const Expr value = FloatLeaf();
      return type == T::Long ? fmt::format("(long)({})", value.text)
                             : fmt::format("({})(long)({})", TypeText(type), value.text);
    }
    return fmt::format("({})({})", TypeText(type), IntegerLeaf(from));
  }
  std::string path = Path(type, false);
  if (path.empty())
    return Constant(type);
  // A loop counter is an int that every loop keeps small.
  if (type == T::Int && !activeCounters_.empty() && Chance(15))
    return Pick(activeCounters_);
  return path;
}

std::string Generator::CharExpr(int depth) {
  if (depth <= 0 || Chance(50))
    return IntegerLeaf(T::Char);
  if (Chance(50))
    return fmt::format("(char)({})", IntegerExpr(Pick(kIntegerTypes), depth - 1));
  return fmt::format("({} ? {} : {})", Condition(depth - 1), CharExpr(depth - 1), CharExpr(depth - 1));
}

std::string Generator::Condition(int depth) {
  const T type = Pick(scalarTypes_);
  static constexpr const char *kComparisons[] = {"<", "<=", ">", ">=", "==", "!="};
  if (Chance(70))
    return fmt::format("({} {} {})", AnyExpr(type, depth).text, Pick(kComparisons), AnyExpr(type, depth).text);
  return AnyExpr(T::Int, depth).text;
}

// Every operator over operands of the one type, narrowed first where the
// result could overflow a signed type, with divisors kept off 0 and -1
// and shift counts masked.
std::string Generator::IntegerExpr(T type, int depth) {
  if (type == T::Char)
    return CharExpr(depth);
  if (depth <= 0 || Chance(25))
    return IntegerLeaf(type);
  const int d = depth - 1;
  auto operand = [&] { return IntegerExpr(type, d); };
  auto count = [&](int mask) { return fmt::format("({} & {})", IntegerExpr(T::Int, d), mask); };
  const bool isLong = IsLong(type);
  const char *one = type == T::Unsigned ? "1u" : type == T::UnsignedLong ? "1UL" : isLong ? "1L" : "1";
  const int shiftMask = isLong ? 31 : 15;
  const int choice = Below(16);
  if (type == T::Int || type == T::Long) {
    const char *l = isLong ? "L" : "";
    switch (choice) {
    case 0:
    case 1: return fmt::format("(({} >> 1) {} ({} >> 1))", operand(), choice ? "-" : "+", operand());
    case 2:
      // Not by a remainder for a long: SDCC stops on a product of operands
      // it knows to be narrow.
      return isLong ? fmt::format("((({} & 65535L) - 32768L) * ({} & 32767L))", operand(), operand())
                    : fmt::format("(({} % 181) * ({} % 181))", operand(), operand());
    case 3:
      return fmt::format("({} {} (({} & 63{}) {}))", operand(), Chance(50) ? "/" : "%", operand(), l,
                         Chance(50) ? fmt::format("+ 2{}", l) : fmt::format("- 100{}", l));
    case 4:
      return isLong ? fmt::format("(({} & 65535L) << {})", operand(), count(15))
                    : fmt::format("(({} & 255) << {})", operand(), count(7));
    case 5: return fmt::format("({} >> {})", operand(), count(shiftMask));
    case 6: return fmt::format("(-({} >> 1))", operand());
    default: break;
    }
  } else {
    switch (choice) {
    case 0: return fmt::format("({} + {})", operand(), operand());
    case 1: return fmt::format("({} - {})", operand(), operand());
    case 2: return fmt::format("({} * {})", operand(), operand());
    case 3: return fmt::format("({} {} ({} | {}))", operand(), Chance(50) ? "/" : "%", operand(), one);
    case 4: return fmt::format("({} << {})", operand(), count(shiftMask));
    case 5: return fmt::format("({} >> {})", operand(), count(shiftMask));
    case 6: return fmt::format("(-{})", operand());
    default: break;
    }
  }
  static constexpr const char *kBitwise[] = {"&", "|", "^"};
  switch (choice) {
  case 7:
  case 8: return fmt::format("({} {} {})", operand(), Pick(kBitwise), operand());
  case 9: return fmt::format("(~{})", operand());
  case 10: return fmt::format("({} ? {} : {})", Condition(d), operand(), operand());
  case 11:
  case 12: {
    const std::string truth =
        Chance(70) ? Condition(d) : fmt::format("({} {} {})", Condition(d), Chance(50) ? "&&" : "||", Condition(d));
    return type == T::Int ? truth : fmt::format("({}){}", TypeText(type), truth);
  }
  case 13:
    return type == T::Int ? fmt::format("(!{})", operand()) : fmt::format("({})(!{})", TypeText(type), operand());
  default: {
    const T from = Pick(scalarTypes_);
    if (from == T::Float) {
      const Expr value = FloatExpr(d);
      return type == T::Long ? fmt::format("(long)({})", value.text)
                             : fmt::format("({})(long)({})", TypeText(type), value.text);
    }
    return fmt::format("({})({})", TypeText(type), IntegerExpr(from, d));
  }
  }
}

Expr Generator::FloatLeaf() {
  Expr e;
  if (Chance(25)) {
    e.text = FloatConstant(e.exact);
    return e;
  }
  if (Chance(25)) {
    const T from = Pick(kIntegerTypes);
    const std::string value = IntegerLeaf(from);
    if (from == T::Char) {
      e = {fmt::format("(float)({})", value), {8, 0}};
    } else if (IsLong(from)) {
      e = {fmt::format("(float)({} % 65536{})", value, from == T::Long ? "L" : "UL"), {16, 0}};
    } else {
      e = {fmt::format("(float)({})", value), {16, 0}};
    }
    return e;
  }
  e.text = Path(T::Float, false);
  e.exact = kStoredFloat;
  if (e.text.empty())
    e.text = FloatConstant(e.exact);
  return e;
}

// Operators that keep the value exact: sums and products within the 24
// bits, divisions by powers of two.
Expr Generator::FloatExpr(int depth) {
  if (depth <= 0 || Chance(30))
    return FloatLeaf();
  const Expr a = FloatExpr(depth - 1);
  switch (Below(6)) {
  case 0:
  case 1: {
    const Expr b = FloatExpr(depth - 1);
    const Exactness sum{std::max(a.exact.magnitude, b.exact.magnitude) + 1,
                        std::max(a.exact.fraction, b.exact.fraction)};
    if (sum.magnitude + sum.fraction <= kFloatBits)
      return {fmt::format("({} {} {})", a.text, Chance(50) ? "+" : "-", b.text), sum};
    return a;
  }
  case 2: {
    const Expr b = FloatExpr(depth - 1);
    const Exactness product{a.exact.magnitude + b.exact.magnitude, a.exact.fraction + b.exact.fraction};
    if (product.magnitude + product.fraction <= kFloatBits)
      return {fmt::format("({} * {})", a.text, b.text), product};
    return a;
  }
  case 3: {
    const std::string divisor = Pick(kFloatDivisors);
    Exactness quotient = a.exact;
    quotient.fraction += divisor.find("4.0") != std::string::npos ? 2 : 1;
    if (quotient.magnitude + quotient.fraction <= kFloatBits)
      return {fmt::format("({} / {})", a.text, divisor), quotient};
    return a;
  }
  case 4: return {fmt::format("(-{})", a.text), a.exact};
  default: {
    const Expr b = FloatExpr(depth - 1);
    return {fmt::format("({} ? {} : {})", Condition(depth - 1), a.text, b.text),
            {std::max(a.exact.magnitude, b.exact.magnitude), std::max(a.exact.fraction, b.exact.fraction)}};
  }
  }
}

Expr Generator::AnyExpr(T type, int depth) {
  if (type == T::Float)
    return FloatExpr(depth);
  return {IntegerExpr(type, depth), {}};
}

std::string Generator::StoredFloat(int depth) {
  const Expr value = FloatExpr(depth);
  return FitsStored(value.exact) ? value.text : fmt::format(kFloatNormalForm, value.text);
}

// A value to store into a `type`: of its own type or converted.
std::string Generator::ValueFor(T type, int depth) {
  if (type == T::Float)
    return Chance(80) ? StoredFloat(depth) : IntegerExpr(Pick(std::vector{T::Char, T::Int, T::Unsigned}), depth);
  if (Chance(20))
    return IntegerExpr(Pick(kIntegerTypes), depth); // converted as C converts
  return IntegerExpr(type, depth);
}

// ---- statements --------------------------------------------------------------------

ProgramUnit Generator::Assignment() {
  const T type = Pick(scalarTypes_);
  const std::string target = Path(type, true);
  if (target.empty())
    return Line(";");
  return Line(fmt::format("{} = {};", target, ValueFor(type, limits_.expressionDepth)));
}

ProgramUnit Generator::CompoundAssignment() {
  const T type = Pick(scalarTypes_);
  std::string target = Path(type, true);
  if (target.empty())
    return Line(";");
  const int depth = limits_.expressionDepth - 1;
  // Long and float targets with a leaf on the right only, where the limits
  // say so.
  const bool leafOnly = IsWide(type) && !limits_.wideCompoundOperands;
  auto operand = [&](T t) {
    if (!leafOnly)
      return IntegerExpr(t, depth);
    std::string plain = Chance(50) ? Path(t, false, true) : "";
    return plain.empty() ? Constant(t) : plain;
  };
  const std::string &x = target;
  const int choice = Below(10);
  static constexpr const char *kBitwise[] = {"&=", "|=", "^="};
  if (type == T::Float) {
    const std::string normal = fmt::format(kFloatNormalForm, x);
    std::string step;
    Exactness exact;
    switch (choice % 4) {
    case 0:
    case 1: {
      std::string value = leafOnly ? (Chance(50) ? Path(T::Float, false, true) : "") : StoredFloat(depth);
      if (value.empty())
        value = FloatConstant(exact);
      step = fmt::format("{} {} {};", x, choice % 4 ? "-=" : "+=", value);
      break;
    }
    case 2:
      step = fmt::format("{} *= {};", x,
                         leafOnly || Chance(50) ? fmt::format("{}.0", Between(-7, 7))
                                                : fmt::format("(float)({} & 7)", IntegerExpr(T::Int, depth)));
      break;
    default: step = fmt::format("{} /= {};", x, Pick(kFloatDivisors)); break;
    }
    return Line(fmt::format("{} {} = {};", step, x, normal));
  }
  if (type == T::Char) {
    const std::string c = CharExpr(depth);
    switch (choice) {
    case 0: return Line(fmt::format("{} += {};", x, c));
    case 1: return Line(fmt::format("{} -= {};", x, c));
    case 2: return Line(fmt::format("{} *= ({} & 127);", x, c));
    case 3: return Line(fmt::format("{} /= ({} | 1);", x, c));
    case 4: return Line(fmt::format("{} %= ({} | 1);", x, c));
    case 5: return Line(fmt::format("{} <<= ({} & 7);", x, c));
    case 6: return Line(fmt::format("{} >>= ({} & 7);", x, c));
    default: return Line(fmt::format("{} {} {};", x, Pick(kBitwise), c));
    }
  }
  const bool isLong = IsLong(type);
  const char *l = isLong ? "L" : "";
  auto count = [&](int mask) {
    return leafOnly ? fmt::format("{}", Below(mask + 1)) : fmt::format("({} & {})", IntegerExpr(T::Int, depth), mask);
  };
  if (type == T::Int || type == T::Long) {
    switch (choice) {
    case 0:
    case 1: {
      const std::string step = leafOnly ? (isLong ? fmt::format("{}L", Between(-(1 << 29), 1 << 29)) : Constant(type))
                                        : fmt::format("({} >> 1)", operand(type));
      return Line(fmt::format("{0} >>= 1; {0} {1} {2};", x, choice ? "-=" : "+=", step));
    }
    case 2: {
      if (!isLong)
        return Line(fmt::format("{0} %= 181; {0} *= ({1} % 181);", x, operand(type)));
      const std::string factor =
          leafOnly ? fmt::format("{}L", Between(-32767, 32767)) : fmt::format("({} & 32767L)", operand(type));
      return Line(fmt::format("{0} &= 65535L; {0} -= 32768L; {0} *= {1};", x, factor));
    }
    case 3:
    case 4: {
      const char *op = choice == 3 ? "/=" : "%=";
      if (leafOnly)
        return Line(fmt::format("{} {} {}L;", x, op, Pick(std::vector{2, 3, 7, 100, -5, -1000})));
      return Line(fmt::format("{} {} (({} & 63{}) {});", x, op, operand(type), l,
                              Chance(50) ? fmt::format("+ 2{}", l) : fmt::format("- 100{}", l)));
    }
    case 5:
      return Line(isLong ? fmt::format("{0} &= 65535L; {0} <<= {1};", x, count(15))
                         : fmt::format("{0} &= 255; {0} <<= {1};", x, count(7)));
    case 6: return Line(fmt::format("{} >>= {};", x, count(isLong ? 31 : 15)));
    default: return Line(fmt::format("{} {} {};", x, Pick(kBitwise), operand(type)));
    }
  }
  const char *one = type == T::Unsigned ? "1u" : "1UL";
  switch (choice) {
  case 0: return Line(fmt::format("{} += {};", x, operand(type)));
  case 1: return Line(fmt::format("{} -= {};", x, operand(type)));
  case 2: return Line(fmt::format("{} *= {};", x, operand(type)));
  case 3:
  case 4:
    if (leafOnly)
      return Line(fmt::format("{} {}= {}UL;", x, choice == 3 ? "/" : "%", Between(1, 100000)));
    return Line(fmt::format("{} {}= ({} | {});", x, choice == 3 ? "/" : "%", operand(type), one));
  case 5: return Line(fmt::format("{} <<= {};", x, count(isLong ? 31 : 15)));
  case 6: return Line(fmt::format("{} >>= {};", x, count(isLong ? 31 : 15)));
  default: return Line(fmt::format("{} {} {};", x, Pick(kBitwise), operand(type)));
  }
}

// The variables of the scope an expression's text names.
std::vector<Var> Generator::Mentioned(const std::string &text) const {
  std::vector<Var> named;
  for (const Var &var : scope_)
    if (std::regex_search(text, std::regex("\\b" + var.name + "\\b")))
      named.push_back(var);
  return named;
}

// A binary operation whose left operand steps a variable (++ or --, before
// or after) while its right operand assigns another (plainly or
// compounded), its value stored, used as a condition or dropped: the left
// operand's value waits while the assignment compiles. The two sides touch
// different objects, so that C orders them as the dialect does; signed
// operands are narrowed by a statement before, on the same line, so that
// nothing overflows.
ProgramUnit Generator::SideEffectOperation(int depth) {
  const T type = Pick(scalarTypes_);
  static constexpr const char *kIntegerOperators[] = {"+",  "-", "*",  "/",  "%",  "<<", ">>", "&",  "|",
                                                      "^",  "<", "<=", ">",  ">=", "==", "!=", "&&", "||"};
  static constexpr const char *kFloatOperators[] = {"+", "-", "<", "<=", ">", ">=", "==", "!=", "&&", "||"};
  const std::string op = type == T::Float ? Pick(kFloatOperators) : Pick(kIntegerOperators);
  const bool shift = op == "<<" || op == ">>", divides = op == "/" || op == "%";
  const bool additive = op == "+" || op == "-", multiplies = op == "*";
  const bool truth = !shift && (op.find_first_of("<>=!") != std::string::npos || op == "&&" || op == "||");
  const bool isSigned = type == T::Int || type == T::Long, isLong = IsLong(type);
  const char *l = isLong ? "L" : "";
  Var x, y;
  const std::string xPath = Path(type, true, false, &x);
  if (xPath.empty())
    return Assignment();
  std::string prelude;
  if (isSigned)
    prelude = op == "<<" ? fmt::format("{} &= {};", xPath, isLong ? "32767L" : "127")
                         : fmt::format("{} %= {};", xPath, isLong ? "46000L" : "181");
  static constexpr const char *kSteps[] = {"--", "++"};
  const std::string left =
      Chance(50) ? fmt::format("({}{})", Pick(kSteps), xPath) : fmt::format("({})", PostStep(xPath, Pick(kSteps)));

  // The right operand: an assignment whose value the operator takes.
  const T yType = shift ? Pick(std::vector{T::Char, T::Int, T::Unsigned}) : type;
  std::string yPath;
  for (int tries = 0; tries < 4 && yPath.empty(); ++tries) {
    yPath = Path(yType, true, false, &y);
    for (const Var &read : Mentioned(yPath))
      if (MayOverlap(read, x))
        yPath.clear();
    for (const Var &read : Mentioned(xPath))
      if (!yPath.empty() && MayOverlap(read, y))
        yPath.clear();
  }
  if (yPath.empty())
    return Assignment();
  const int d = limits_.expressionDepth - 1;
  std::string value, right;
  const bool anyValue = !additive && !multiplies && !divides && !shift;
  for (int tries = 0; tries < 4; ++tries) {
    value = yType == T::Float ? StoredFloat(d) : IntegerExpr(yType, d);
    bool clear = true;
    for (const Var &read : Mentioned(value))
      clear = clear && !MayOverlap(read, x);
    if (clear)
      break;
    value = Constant(yType);
  }
  static constexpr const char *kUnsignedCompounds[] = {"+=", "-=", "*=", "&=", "|=", "^="};
  static constexpr const char *kSignedBitwise[] = {"&=", "|=", "^="};
  const bool compound = Chance(50);
  if (shift) {
    // Counts that keep a char's or a narrowed signed value's shift in its
    // type.
    const int mask = type == T::Char ? 7 : (op == "<<" && isSigned) ? (isLong ? 15 : 7) : (isLong ? 31 : 15);
    right = compound ? fmt::format("({} &= {})", yPath, mask) : fmt::format("({} = ({}) & {})", yPath, value, mask);
  } else if (type == T::Float) {
    right = compound ? fmt::format("({} *= -1.0)", yPath) : fmt::format("({} = {})", yPath, value);
  } else if (divides) {
    // A divisor off 0, and off -1 for a signed dividend.
    right = isSigned ? fmt::format("({} = (({}) & 63{}) + 2{})", yPath, value, l, l)
            : compound ? fmt::format("({} |= 1)", yPath)
                       : fmt::format("({} = ({}) | 1)", yPath, value);
  } else if (type == T::Char && multiplies) {
    // A product of promoted chars within int.
    right = compound ? fmt::format("({} &= 127)", yPath) : fmt::format("({} = ({}) & 127)", yPath, value);
  } else if (!isSigned) {
    // Promoted chars would overflow an int's product.
    const std::string step = Pick(kUnsignedCompounds);
    right = compound ? fmt::format("({} {} {})", yPath, type == T::Char && step == "*=" ? "^=" : step, value)
                     : fmt::format("({} = {})", yPath, value);
  } else if (anyValue) {
    right = compound ? fmt::format("({} {} {})", yPath, Pick(kSignedBitwise), value)
                     : fmt::format("({} = {})", yPath, value);
  } else {
    // Narrow enough that the narrowed left operand cannot overflow it.
    const char *modulus = isLong ? "46000L" : "181";
    if (multiplies)
      right = compound ? fmt::format("({} %= {})", yPath, modulus)
                       : fmt::format("({} = ({}) % {})", yPath, value, modulus);
    else
      right = compound ? fmt::format("({} >>= 1)", yPath) : fmt::format("({} = ({}) >> 1)", yPath, value);
  }
  // Char arithmetic stays char in the dialect: the value converted to char
  // is C's too.
  const auto enclose = [&](const std::string &operation) {
    return type == T::Char && !truth ? fmt::format("(char)({})", operation) : fmt::format("({})", operation);
  };
  std::string operation = enclose(fmt::format("{} {} {}", left, op, right));
  const std::string lead = prelude.empty() ? "" : prelude + " ";
  const int use = Below(3);
  if (use == 0 && depth > 0)
    return Block(fmt::format("{}if ({}) {{", lead, operation), Statements(Between(1, 2), depth - 1), "}");
  // SDCC takes float operands of && and || only where they decide a jump;
  // elsewhere each is compared with 0, which is what the operator does.
  if (type == T::Float && (op == "&&" || op == "||"))
    operation = enclose(fmt::format("({} != 0) {} ({} != 0)", left, op, right));
  const T resultType = truth ? T::Int : type;
  Var z;
  const std::string zPath = use == 1 ? Path(resultType, true, true, &z) : "";
  if (zPath.empty() || MayOverlap(z, x) || MayOverlap(z, y))
    return Line(fmt::format("{}{};", lead, operation));
  if (resultType == T::Float)
    operation = fmt::format(kFloatNormalForm, operation);
  return Line(fmt::format("{}{} = {};", lead, zPath, operation));
}

// A structure or union copied, a copy's value copied again, or one member
// of a copy's value read.
ProgramUnit Generator::RecordAssignment() {
  std::vector<const Var *> records;
  for (const Var &var : scope_)
    if (var.aggregate >= 0 && var.kind != VarKind::Scalar && var.writable)
      records.push_back(&var);
  if (records.empty())
    return Line(";");
  const Var first = *Pick(records);
  // The inner destination, whose value is used, is a named structure: SDCC
  // gets the value of an assignment to an array element wrong.
  std::vector<const Var *> named, sources;
  for (const Var &var : scope_)
    if (var.aggregate == first.aggregate && var.kind != VarKind::Scalar) {
      sources.push_back(&var);
      if (var.writable && var.kind == VarKind::Record)
        named.push_back(&var);
    }
  const std::string a = RecordText(first), c = RecordText(*Pick(sources));
  const std::string b = named.empty() ? a : RecordText(*Pick(named));
  // cc65 takes no structure assignment's value wider than a long (and
  // stops inside itself on a member of one): a program it is to judge has
  // none.
  switch (HasFloats() ? Below(3) : 0) {
  case 0: return Line(fmt::format("{} = {};", a, b));
  case 1: return Line(fmt::format("{} = ({} = {});", a, b, c));
  default: {
    const Aggregate &aggregate = aggregates_[first.aggregate];
    const Member &member = aggregate.members[Below(int(aggregate.members.size()))];
    // A plain scalar receives it, which no copy overlaps.
    std::string target = Path(member.type, true, true);
    if (target.empty())
      return Line(fmt::format("{} = ({} = {});", a, b, c));
    return Line(fmt::format("{} = ({} = {}).{}{};", target, b, c, member.name,
                            member.count ? fmt::format("[{}]", Below(member.count)) : ""));
  }
  }
}

ProgramUnit Generator::Loop(int depth) {
  const std::string counter = fmt::format("k{}", loopDepth_);
  const int bound = Between(1, 5);
  activeCounters_.push_back(counter);
  ++loopDepth_;
  std::vector<ProgramUnit> body = Statements(Between(1, 3), depth - 1);
  if (Chance(25))
    body.insert(body.begin() + Below(int(body.size()) + 1),
                Line(fmt::format("if ({}) {};", Condition(1), Chance(50) ? "break" : "continue")));
  --loopDepth_;
  activeCounters_.pop_back();
  const std::string start = fmt::format("{} = 0", counter);
  ProgramUnit loop =
      Chance(70) ? Block(fmt::format("for ({0}; {1} < {2}; {1}++) {{", start, counter, bound), std::move(body), "}")
                 : Block(start + "; do {", std::move(body), fmt::format("}} while (++{} < {});", counter, bound));
  loop.setUp = start + ";";
  return loop;
}

ProgramUnit Generator::Switch(int depth) {
  std::vector<ProgramUnit> cases;
  std::vector<int> labels;
  for (int i = Between(2, 4); i > 0; --i) {
    // cc65 refuses a negative case of a char selector, which never
    // matches: a program it is to judge has none.
    int label = Between(HasFloats() ? -3 : 0, 8);
    if (std::find(labels.begin(), labels.end(), label) != labels.end())
      continue;
    labels.push_back(label);
    cases.push_back(
        Block(fmt::format("case {}:", label), Statements(Between(1, 2), depth - 1), Chance(80) ? "break;" : ""));
  }
  if (Chance(60))
    cases.push_back(Block("default:", Statements(1, depth - 1), "break;"));
  std::string selector;
  if (Chance(50)) {
    selector = fmt::format("({}) & 7", IntegerExpr(T::Int, 2));
  } else {
    // The dialect switches on the selector converted to int, C on the
    // whole long: a long selector is converted in the text, for both.
    const T type = Pick(kIntegerTypes);
    selector = IntegerExpr(type, 2);
    if (type == T::Long || type == T::UnsignedLong)
      selector = fmt::format("(int)({})", selector);
  }
  return Block(fmt::format("switch ({}) {{", selector), std::move(cases), "}");
}

std::string Generator::CallText(const Function &callee, bool recursion) {
  std::vector<std::string> args;
  for (size_t i = 0; i < callee.params.size(); ++i) {
    const Var &param = callee.params[i];
    if (i == 0 && callee.recursive) {
      args.push_back(recursion ? "n - 1" : fmt::format("{}", Between(0, limits_.recursionDepth)));
      continue;
    }
    if (param.kind == VarKind::RecordPointer) {
      std::vector<std::string> targets;
      for (const Var &var : scope_)
        if (var.aggregate == param.aggregate && var.writable) {
          if (var.kind == VarKind::Record)
            targets.push_back("&" + var.name);
          else if (var.kind == VarKind::RecordArray)
            targets.push_back(fmt::format("&{}{}", var.name, Index(var.count)));
          else
            targets.push_back(var.name);
        }
      args.push_back(Pick(targets));
      continue;
    }
    args.push_back(ValueFor(param.type, 2));
  }
  return fmt::format("{}({})", callee.name, fmt::join(args, ", "));
}

ProgramUnit Generator::Call() {
  std::vector<const Function *> callees;
  for (int i = 0; i < currentIndex_; ++i)
    if (callCost_ + functions_[i].cost <= kCallBudget)
      callees.push_back(&functions_[i]);
  const bool recursion = current_ && current_->recursive && recursiveCallsLeft_ > 0;
  if (recursion && (callees.empty() || Chance(50))) {
    --recursiveCallsLeft_;
    const Function &self = *current_;
    const std::string call = CallText(self, true);
    const std::string target = self.returnsValue ? Path(self.returnType, true, true) : "";
    return Line(target.empty() ? call + ";" : fmt::format("{} = {};", target, call));
  }
  if (callees.empty())
    return Line(";");
  const Function &callee = *Pick(callees);
  callCost_ += callee.cost;
  std::string target;
  if (callee.returnsValue) {
    // A plain scalar local or global, which no call reaches through a
    // pointer: its value does not depend on the order of evaluation.
    for (T type : scalarTypes_)
      if (ConvertsImplicitly(callee.returnType, type) && Chance(40) && target.empty())
        target = Path(type, true, true);
  }
  const std::string call = CallText(callee, false);
  return Line(target.empty() ? call + ";" : fmt::format("{} = {};", target, call));
}

ProgramUnit Generator::Statement(int depth) {
  const int choice = Below(100);
  if (choice < 10)
    return SideEffectOperation(depth);
  if (choice < 25)
    return Assignment();
  if (choice < 50)
    return CompoundAssignment();
  if (choice < 54) {
    const T type = Pick(std::vector{T::Char, T::Unsigned, T::UnsignedLong});
    const std::string target = Path(type, true);
    if (!target.empty())
      return Line(Chance(50) ? PostStep(target, "++") + ";" : "--" + target + ";");
    return Assignment();
  }
  if (choice < 63)
    return RecordAssignment();
  if (choice < 72 && loopDepth_ == 0)
    return Call();
  if (depth > 0) {
    if (choice < 82) {
      ProgramUnit unit = Block(fmt::format("if ({}) {{", Condition(2)), Statements(Between(1, 3), depth - 1), "}");
      return unit;
    }
    if (choice < 92)
      return Loop(depth);
    return Switch(depth);
  }
  if (current_ && current_->returnsValue && choice > 96)
    return Line(fmt::format("if ({}) return {};", Condition(1), ValueFor(current_->returnType, 2)));
  return Assignment();
}

std::vector<ProgramUnit> Generator::Statements(int count, int depth) {
  std::vector<ProgramUnit> units;
  for (int i = 0; i < count; ++i) {
    ProgramUnit unit = Statement(depth);
    // An if may take an else, a unit of its own.
    const bool isIf = unit.head.starts_with("if (") && !unit.tail.empty();
    units.push_back(std::move(unit));
    if (isIf && Chance(40))
      units.push_back(Block("else {", Statements(Between(1, 2), depth - 1), "}"));
  }
  return units;
}

// ---- functions ---------------------------------------------------------------------

ProgramUnit Generator::MakeFunction(Function &function, bool isMain) {
  current_ = isMain ? nullptr : &function;
  scope_ = globals_;
  for (const Var &param : function.params)
    scope_.push_back(param);
  std::vector<ProgramUnit> body;
  // The loop counters: k0... for the loops, k8 and k9 for the set-up.
  std::vector<std::string> counters;
  for (int i = 0; i <= limits_.blockDepth; ++i)
    counters.push_back(fmt::format("k{}", i));
  counters.push_back("k8");
  counters.push_back("k9");
  body.push_back(Line(fmt::format("int {};", fmt::join(counters, ", ")), true));
  // One local of every type, then arrays, structures and pointers while
  // the frame has room.
  std::vector<Var> locals;
  int n = 0, bytes = 0;
  for (T type : scalarTypes_) {
    locals.push_back({fmt::format("v{}", n++), VarKind::Scalar, type});
    bytes += TypeSize(type);
  }
  const int frame = Below(limits_.frameBytes + 1);
  for (int tries = 0; tries < 8 && bytes < frame; ++tries) {
    Var var{fmt::format("v{}", n++), VarKind::Scalar, Pick(scalarTypes_)};
    switch (Below(5)) {
    case 0: break;
    case 1:
    case 2:
      var.kind = VarKind::Array;
      var.count = Between(2, std::max(2, std::min(120, (frame - bytes) / TypeSize(var.type))));
      break;
    case 3:
      var.kind = VarKind::Record;
      var.aggregate = Below(int(aggregates_.size()));
      break;
    default:
      var.kind = VarKind::RecordArray;
      var.aggregate = Below(int(aggregates_.size()));
      var.count = Between(2, std::max(2, std::min(20, (frame - bytes) / aggregates_[var.aggregate].size)));
      break;
    }
    if (bytes + VarBytes(var) > std::max(frame, 24))
      continue;
    bytes += VarBytes(var);
    locals.push_back(var);
  }
  for (int i = Between(0, 2); i > 0; --i) {
    Var pointer{fmt::format("v{}", n++), VarKind::RecordPointer, T::Int, Below(int(aggregates_.size()))};
    if (Chance(40)) {
      pointer.kind = VarKind::ScalarPointer;
      pointer.type = Pick(scalarTypes_);
      pointer.aggregate = -1;
    }
    locals.push_back(pointer);
  }
  for (const Var &local : locals)
    body.push_back(Line(Declaration(local) + ";", true));
  for (const Var &local : locals) {
    scope_.push_back(local);
    for (ProgramUnit &unit : Initialise(local, "k9"))
      body.push_back(std::move(unit));
  }
  callCost_ = 0;
  recursiveCallsLeft_ = 1;
  if (function.recursive)
    body.push_back(Line(fmt::format("if (n <= 0) return {};", ValueFor(function.returnType, 2)), true));
  for (ProgramUnit &unit : Statements(Between(2, limits_.statements), limits_.blockDepth))
    body.push_back(std::move(unit));
  if (isMain) {
    // Every function at least once, its value kept.
    for (int i = 0; i < int(functions_.size()); ++i) {
      const Function &callee = functions_[i];
      if (callee.returnsValue) {
        Var result{fmt::format("r_call{}", i), VarKind::Scalar, callee.returnType};
        result.global = true;
        results_.push_back(result);
        body.push_back(Line(fmt::format("{} = {};", result.name, CallText(callee, false))));
      } else {
        body.push_back(Line(CallText(callee, false) + ";"));
      }
    }
    for (ProgramUnit &unit : Statements(Between(1, limits_.statements), limits_.blockDepth))
      body.push_back(std::move(unit));
  }
  function.cost = (1 + callCost_) * (function.recursive ? limits_.recursionDepth + 1 : 1);
  if (function.returnsValue) {
    // A const input as the value of a function of another type, or any
    // value converted to the function's.
    std::vector<const Var *> inputs;
    for (const Var &var : globals_)
      if (!var.writable && var.kind == VarKind::Scalar && ConvertsImplicitly(var.type, function.returnType))
        inputs.push_back(&var);
    std::string value;
    if (!inputs.empty() && Chance(30)) {
      value = Pick(inputs)->name;
    } else if (Chance(15) && HasFloats()) {
      // A member of a structure assignment's value: cc65 stops inside
      // itself on one, so a program it is to judge has none.
      std::vector<const Var *> records;
      for (const Var &var : scope_)
        if (var.kind == VarKind::Record && var.writable)
          for (const Member &member : aggregates_[var.aggregate].members)
            if (member.count == 0 && ConvertsImplicitly(member.type, function.returnType))
              records.push_back(&var);
      if (!records.empty()) {
        const Var &var = *Pick(records);
        std::vector<const Var *> sources;
        for (const Var &other : scope_)
          if (other.aggregate == var.aggregate && other.kind != VarKind::Scalar)
            sources.push_back(&other);
        const std::string b = RecordText(var), c = RecordText(*Pick(sources));
        for (const Member &member : aggregates_[var.aggregate].members)
          if (member.count == 0 && ConvertsImplicitly(member.type, function.returnType))
            value = fmt::format("({} = {}).{}", b, c, member.name);
      }
    }
    if (value.empty())
      value = ValueFor(function.returnType, 2);
    body.push_back(Line(fmt::format("return {};", value), true));
  }
  std::vector<std::string> params;
  for (const Var &param : function.params)
    params.push_back(Declaration(param));
  const std::string signature =
      isMain ? "void main(void)"
             : fmt::format("{} {}({})", function.returnsValue ? TypeText(function.returnType) : "void", function.name,
                           params.empty() ? "void" : fmt::format("{}", fmt::join(params, ", ")));
  return Block(signature + " {", std::move(body), "}", isMain);
}

GeneratedProgram Generator::Generate() {
  GeneratedProgram program;
  scalarTypes_.assign(std::begin(kScalarTypes), std::end(kScalarTypes));
  if (!Chance(limits_.floatPercent)) {
    scalarTypes_.pop_back();
    limits_.frameBytes = std::min(limits_.frameBytes, kFloatlessFrameBytes);
  }
  program.units.push_back(Line("/* A generated program: results in r_ variables. */", true));
  MakeAggregates();
  MakeGlobals(program);
  const size_t resultDeclarations = program.units.size();
  std::vector<ProgramUnit> functionUnits;
  for (int i = 0; i < limits_.functions; ++i) {
    Function function;
    function.name = fmt::format("f{}", i);
    function.returnsValue = Chance(80);
    function.returnType = Pick(scalarTypes_);
    function.recursive = function.returnsValue && limits_.recursionDepth > 0 && Chance(30);
    if (function.recursive) {
      // The depth is only read: a recursion that changed it might not end.
      Var depth{"n", VarKind::Scalar, T::Int};
      depth.writable = false;
      function.params.push_back(depth);
    }
    for (int p = Between(0, 4); p > 0; --p) {
      Var param{fmt::format("p{}", p), VarKind::Scalar, Pick(scalarTypes_)};
      if (Chance(20)) {
        param.kind = VarKind::RecordPointer;
        param.aggregate = Below(int(aggregates_.size()));
      }
      function.params.push_back(param);
    }
    functions_.push_back(function);
    currentIndex_ = i;
    functionUnits.push_back(MakeFunction(functions_.back(), false));
  }
  currentIndex_ = int(functions_.size());
  Function main;
  main.name = "main";
  ProgramUnit mainUnit = MakeFunction(main, true);
  // Main sets every global first and folds every structure into results
  // last.
  std::vector<ProgramUnit> setUp;
  std::vector<ProgramUnit> fold;
  int foldedBytes = 0;
  scope_ = globals_;
  for (const Var &var : globals_) {
    if (!var.writable)
      continue;
    for (ProgramUnit &unit : Initialise(var, "k9"))
      setUp.push_back(std::move(unit));
    if (var.aggregate < 0)
      continue;
    const int bytes = VarBytes(var);
    fold.push_back(Line(fmt::format("for (k9 = 0; k9 < {}; k9++) r_bytes[{} + k9] = ((char *){}{})[k9];", bytes,
                                    foldedBytes, var.kind == VarKind::Record ? "&" : "", var.name),
                        true));
    foldedBytes += bytes;
  }
  // The body: counters and locals, their set-up, the globals' set-up, the
  // statements, the fold.
  auto &body = mainUnit.body;
  auto firstStatement = std::find_if(
      body.begin(), body.end(), [](const ProgramUnit &u) { return !u.keep || u.head.find('=') != std::string::npos; });
  body.insert(firstStatement, std::make_move_iterator(setUp.begin()), std::make_move_iterator(setUp.end()));
  for (ProgramUnit &unit : fold)
    body.push_back(std::move(unit));
  std::vector<ProgramUnit> resultUnits;
  for (const Var &result : results_)
    resultUnits.push_back(Line(Declaration(result) + ";", true));
  if (foldedBytes)
    resultUnits.push_back(Line(fmt::format("char r_bytes[{}];", foldedBytes), true));
  program.units.insert(program.units.begin() + resultDeclarations, std::make_move_iterator(resultUnits.begin()),
                       std::make_move_iterator(resultUnits.end()));
  for (ProgramUnit &unit : functionUnits)
    program.units.push_back(std::move(unit));
  program.units.push_back(std::move(mainUnit));
  return program;
}

void RenderUnits(const std::vector<ProgramUnit> &units, int indent, std::string &text) {
  const std::string pad(indent * 2, ' ');
  for (const ProgramUnit &unit : units) {
    text += pad + unit.head + "\n";
    RenderUnits(unit.body, indent + 1, text);
    if (!unit.tail.empty())
      text += pad + unit.tail + "\n";
  }
}

// Every unit the reducer may drop or flatten, in the order they stand.
// A unit the reducer may drop, and flatten where it stands inside a
// function.
struct Slot {
  std::vector<ProgramUnit> *units;
  size_t index;
  bool nested;
};

void DroppableSlots(std::vector<ProgramUnit> &units, std::vector<Slot> &slots, bool nested = false) {
  for (size_t i = 0; i < units.size(); ++i) {
    if (!units[i].keep)
      slots.push_back({&units, i, nested});
    DroppableSlots(units[i].body, slots, true);
  }
}

} // namespace

GeneratedProgram GenerateProgram(uint64_t seed, const ProgramLimits &limits) {
  return Generator(seed, limits).Generate();
}

std::string RenderProgram(const GeneratedProgram &program) {
  std::string text;
  RenderUnits(program.units, 0, text);
  return text;
}

namespace {

// A build's first error without its place, which a reduction must keep: a
// program reduced to a different error (a declaration dropped) is none of
// the first one's reproducers.
std::string FirstError(const std::string &log) {
  static const std::regex error(R"((error|Error|ERROR)\b.*|Caught signal.*)");
  std::smatch match;
  return std::regex_search(log, match, error) ? match.str() : std::string();
}

} // namespace

std::string DisagreementKind(const std::vector<std::string> &problems) {
  if (problems.empty())
    return {};
  const std::string &first = problems.front();
  if (first.starts_with("SDCC build failed"))
    return "SDCC build, " + FirstError(first);
  if (first.starts_with("the SDCC build's run"))
    return "SDCC run";
  if (first.starts_with("our compile failed"))
    return "our build, " + FirstError(first);
  if (first.starts_with("r_") && first.find(" is ") != std::string::npos)
    return "values";
  return "our run";
}

bool IsOracleInternalError(const std::string &kind) {
  // Its assembler's errors ("Error: <a> ...") are on the assembly SDCC
  // wrote itself.
  return kind.starts_with("SDCC build, ") &&
         (kind.find("Internal Error") != std::string::npos || kind.find("Caught signal") != std::string::npos ||
          kind.starts_with("SDCC build, Error: <"));
}

GeneratedProgram ReduceProgram(const GeneratedProgram &program,
                               const std::function<bool(const GeneratedProgram &)> &stillFails) {
  GeneratedProgram smallest = program;
  // Whole functions and declarations first: one step each takes the most
  // away. Then every unit, until no step keeps the program failing.
  for (bool topLevelOnly : {true, false})
    for (bool shrunk = true; shrunk;) {
      shrunk = false;
      std::vector<Slot> slots;
      DroppableSlots(smallest.units, slots);
      // From the last unit back: a change moves only the units after it, so
      // the slots before it still name the same units.
      for (size_t k = slots.size(); k-- > 0;) {
        if (topLevelOnly && slots[k].nested)
          continue;
        for (bool flatten : {false, true}) {
          GeneratedProgram candidate = smallest;
          std::vector<Slot> same;
          DroppableSlots(candidate.units, same);
          auto [units, index, nested] = same[k];
          ProgramUnit removed = std::move((*units)[index]);
          units->erase(units->begin() + long(index));
          if (flatten) {
            if (removed.body.empty() || !nested)
              break;
            units->insert(units->begin() + long(index), removed.body.begin(), removed.body.end());
            // Kept from then on: a counter read without its start would
            // read whatever the stack held, which no two builds share.
            if (!removed.setUp.empty())
              units->insert(units->begin() + long(index), Line(removed.setUp, true));
          }
          if (stillFails(candidate)) {
            smallest = std::move(candidate);
            shrunk = true;
            break;
          }
        }
      }
    }
  return smallest;
}

} // namespace tsw::target
