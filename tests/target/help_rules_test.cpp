// The rules the help states, each held to what the compiler does with a
// program that follows or breaks it: the words of the rule must stand on
// its page, and the program compiles, is refused or warned of as the rule
// says, or runs on both processors (the Z180 on the simulator, the Corvid
// on the concrete machine, the checks on and off) to its stated values.
// Where a rule is about where code goes or what code a function gets, the
// map and the code the compile made are read. The rules of the
// costatements and cofunctions stand in their own run tests, the #KILL
// directive's in the statement directives' tests, the stdio buffer's hand
// over in printed_text_test.cpp and the bit intrinsics' in
// intrinsic_run_test.cpp.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "compcore/cc_gen/routine_calls.h"
#include "compcore/decode_check.h"
#include "corvid_program_run.h"
#include "help_pages.h"
#include "runner/intel_hex.h"
#include "runner/process.h"
#include "runner/symbols.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;
using testing::HelpPageSource;
using testing::HelpPageText;
using tsw::testing::TempDir;

// Page names are relative paths. HelpPageSource joins them to TSW_HELP_DIR, so each must match a
// file in the help directory exactly.
constexpr const char *kDialect = "dialect.html";
constexpr const char *kAssembler = "assembler.html";
constexpr const char *kLibrary = "library.html";

// Searches the reader's view of the page, not its source. Markup is stripped, the entities are
// turned back into characters and each run of whitespace becomes one space. `words` must therefore
// be written as the page reads. For example, the printf rule's "<%ld?>" matches a page that writes
// &lt;%ld?&gt;. The check is non-fatal, so the caller's compile checks still run when the wording
// has changed.
void ExpectTheHelpSays(const char *page, const std::string &words) {
  EXPECT_NE(HelpPageText(page).find(words), std::string::npos) << page << " no longer says: " << words;
}

// Pairs the spelling passed on the command line with the enum that Compiled::Code uses to pick a
// decoder.
struct Processor {
  const char *name; // as tswcc's -cpu takes it
  TargetCpu cpu;
};
constexpr Processor kZ180{"z180", TargetCpu::Z180};
constexpr Processor kCorvid{"corvid", TargetCpu::Corvid};
// Every test that loops over this runs the Z180 first, then the Corvid. A failure in one processor
// does not stop the other, because each iteration has its own SCOPED_TRACE and TempDir.
constexpr Processor kProcessors[] = {kZ180, kCorvid};

// One compile on the shipped kernel and library, with what it left: its
// diagnostics, its map and its image.
struct Compiled {
  // Exit code and text output of the tswcc process. A clean compile is one with exit code 0 and
  // output equal to the empty string.
  ProcessOutcome outcome;
  // The text of prog.map from the output directory. Function, FrameRows and ReadMapDataObjects all
  // re-parse it on each call.
  std::string map;
  // Bytes by address, taken from prog.hex. If ReadIntelHex gives no value, the image is left
  // empty.
  ImageBytes image;
  // Set by Compile from the Processor. It chooses how Code decodes the bytes.
  TargetCpu cpu = TargetCpu::Z180;

  // The map's row of a function, or of a label of a library routine.
  std::optional<MapFunction> Function(const std::string &name) const {
    // A linear scan over every row of the map. The first row whose name matches exactly is
    // returned, so a prefix such as "f1" never matches "f10".
    for (const MapFunction &row : ReadMapFunctions(map))
      if (row.name == name)
        return row;
    // An absent row is an ordinary answer, not a failure. The multiply test relies on this to show
    // that c_mult is missing from the Corvid's map.
    return std::nullopt;
  }
  // A root function's code, an instruction a line.
  std::vector<std::string> Code(const std::string &name) const {
    // Reads the bytes from the row's address up to, but not including, address + size. Any address
    // the image lacks reads as 0. The bytes are decoded as if placed at the row's address (cast to
    // 16 bits), so call and jump operands show absolute addresses that can be compared with other
    // map rows.
    const std::optional<MapFunction> row = Function(name);
    // A missing function adds a non-fatal failure and yields no lines. Counting callers then see
    // zero, which fails their own expectations, and the test keeps running.
    if (!row) {
      ADD_FAILURE() << "no function " << name << " in the map";
      return {};
    }
    std::vector<uint8_t> bytes;
    for (uint32_t at = row->address; at < row->address + row->size; ++at)
      bytes.push_back(image.contains(at) ? image.at(at) : 0);
    return tsw::testing::DecodeAll(cpu, bytes, uint16_t(row->address));
  }
  // The rows of the map's locals and parameters section for a function.
  std::vector<std::string> FrameRows(const std::string &function) const {
    // Any map line containing a space, the function's name and a colon counts as one of its frame
    // rows. The colon keeps " plain:" from matching the rows of plain_too.
    std::vector<std::string> rows;
    std::istringstream in(map);
    for (std::string line; std::getline(in, line);)
      if (line.find(" " + function + ":") != std::string::npos)
        rows.push_back(line);
    return rows;
  }
};

Compiled Compile(const std::string &program, const Processor &processor, const TempDir &dir) {
  // The same library path serves both processors; only -cpu differs between them.
  const std::string library = TSW_Z180_LIBRARY;
  const std::string source = dir.Write("prog.c", program);
  Compiled compiled;
  compiled.cpu = processor.cpu;
  compiled.outcome = RunProcess({TSW_TSWCC, "-cpu", processor.name, "-lib", library + "/LIB.DIR", "-bios",
                                 library + "/SIMBIOS.C", "-o", dir.path(), source},
                                std::chrono::seconds(60), dir.path());
  compiled.map = ReadWholeText(dir / "prog.map");
  // A refused compile may leave no readable hex. An empty image then lets the caller inspect the
  // diagnostics instead of failing here.
  compiled.image = ReadIntelHex(ReadWholeText(dir / "prog.hex")).value_or(ImageBytes{});
  return compiled;
}

// Requires exit code 0 and no output at all, so even a warning fails the compile. The result is
// returned either way, because EXPECT is non-fatal and the caller's checks still run.
Compiled CompileClean(const std::string &program, const Processor &processor, const TempDir &dir) {
  Compiled compiled = Compile(program, processor, dir);
  EXPECT_EQ(compiled.outcome.exitCode, 0) << processor.name << ":\n" << compiled.outcome.output;
  EXPECT_EQ(compiled.outcome.output, "") << processor.name;
  return compiled;
}

// ---- rules a program shows ----------------------------------------------

enum class Verdict { kRuns, kCompilesClean, kRefused, kWarned };

struct Rule {
  const char *page;
  // Must appear word for word on `page` as HelpPageText renders it. It also serves as the trace
  // and the printed parameter.
  const char *says;
  Verdict verdict;
  const char *program;
  // Compared as the text that follows "ERROR: " or "WARNING: " in the output, depending on the
  // verdict.
  const char *message = ""; // what the compiler says, refusing or warning
  // Searched for in the whole output for every verdict, but only when it has characters. For
  // example, "redeclared" on the #fatal rule requires that the program's second `int twice;` draws
  // no message.
  const char *unsaid = "";  // what it must not say
};

// Several entries share one `says` text and differ only in their programs, as in the two "no
// signed, and no long long" entries. Worked values: 200 + 100 held in chars is 300, which leaves
// 300 - 256 = 44. The printf entry expects 21 characters: "[42|ok|" is 7, "<%ld?>" is 6, " and %d"
// is 7 and "]" is 1. The %d after the marked conversion is printed as written, so 3 is never
// consumed.
const Rule kRules[] = {
    // ---- the dialect ----
    {kDialect, "c + d with c = 200 and d = 100 is 44. Cast one side to int when the sum may pass 255",
     Verdict::kRuns,
     "char c, d;\nint r_sum; /* expect 44 */\nint r_wide; /* expect 300 */\nint r_unsigned; /* expect 1 */\n"
     "main()\n{\n  c = 200;\n  d = 100;\n  r_sum = c + d;\n  r_wide = (int)c + d;\n  r_unsigned = c > 100;\n}\n"},
    {kDialect, "Floating constants are single precision, as float is; double is another name for float",
     Verdict::kRuns,
     "double d;\nint r_size; /* expect 4 */\nint r_single; /* expect 1 */\n"
     "main()\n{\n  d = 16777217.0;\n  r_size = sizeof(double);\n  r_single = d == 16777216.0;\n}\n"},
    {kDialect,
     "An inner block (the body of a loop, an if, a switch or a costatement) takes no declarations: the compiler says "
     "\"declarations stand only at the start of a function's body\"",
     Verdict::kRefused,
     "int n;\nmain()\n{\n  int i;\n  for (i = 0; i < 2; i++) {\n    int square;\n    square = i * i;\n  }\n"
     "  if (n) {\n    int k;\n  }\n}\n",
     "declarations stand only at the start of a function's body"},
    {kDialect, "Nor does a for's first part, where the compiler reads a type's name as a name the program never declared",
     Verdict::kRefused, "main()\n{\n  for (int i = 0; i < 2; i++)\n    ;\n}\n", "undefined symbol 'int'"},
    {kDialect, "An automatic local cannot be initialised where it is declared (int n = 0; inside a function is an error)",
     Verdict::kRefused, "main()\n{\n  int n = 0;\n}\n", "an auto local cannot be initialized"},
    {kDialect,
     "declare an initialised global, or an initialised static local, const (the compiler warns of one that is not: "
     "\"initialized global is not const\")",
     Verdict::kWarned,
     "int limit = 5;\nint next()\n{\n  static int id = 3;\n  return id;\n}\nmain()\n{\n  next();\n}\n",
     "initialized global is not const"},
    {kDialect, "which gives a static local its first value once, when the program starts", Verdict::kRuns,
     "const int limits[3] = { 10, 20, 40 };\nint count;\nint r_count; /* expect 111 */\nint r_next; /* expect 102 */\n"
     "int next_id()\n{\n  static int id;\n  #GLOBAL_INIT { id = 100; }\n  id++;\n  return id;\n}\n"
     "main()\n{\n  int n;\n  n = 0;\n  count = limits[n] + next_id();\n  r_count = count;\n  r_next = next_id();\n}\n"},
    {kDialect, "Two string literals side by side are not joined into one: \"ab\" \"cd\" is an error", Verdict::kRefused,
     "char *s;\nmain()\n{\n  s = \"ab\" \"cd\";\n}\n", "';' expected"},
    {kDialect, "There is no enum", Verdict::kRefused, "enum color { RED, GREEN };\nmain()\n{\n}\n",
     "declaration without a type"},
    {kDialect, "There is no signed, and no long long", Verdict::kRefused, "signed int s;\nmain()\n{\n}\n",
     "declaration without a type"},
    {kDialect, "There is no signed, and no long long", Verdict::kRefused, "long long l;\nmain()\n{\n}\n",
     "'long' is a reserved word"},
    {kDialect, "int and short are 16 bits, long 32 bits, char 8 bits and unsigned", Verdict::kRuns,
     "char c;\nint r_int; /* expect 2 */\nint r_short; /* expect 2 */\nint r_long; /* expect 4 */\n"
     "int r_char; /* expect 1 */\nint r_byte; /* expect 255 */\n"
     "main()\n{\n  c = -1;\n  r_int = sizeof(int);\n  r_short = sizeof(short);\n  r_long = sizeof(long);\n"
     "  r_char = sizeof(char);\n  r_byte = c;\n}\n"},
    {kDialect, "A floating constant takes no suffix (1.5, not 1.5f)", Verdict::kRefused,
     "float f;\nmain()\n{\n  f = 1.5f;\n}\n", "';' expected"},
    {kDialect, "whole numbers take L and U", Verdict::kRuns,
     "long r_long; /* expect 70000 */\nint r_long_size; /* expect 4 */\nint r_unsigned; /* expect 1 */\n"
     "main()\n{\n  r_long = 70000L;\n  r_long_size = sizeof(1L);\n  r_unsigned = 40000U > 30000U;\n}\n"},
    {kDialect, "#include is not taken: a library's modules are made known with #use", Verdict::kRefused,
     "#include \"stdio.h\"\nmain()\n{\n}\n", "#include is not supported: use #use"},
    {kDialect, "#if knows no defined(): ask with #ifdef or #ifndef", Verdict::kRefused,
     "#define BOARD 1\n#if defined(BOARD)\nint fast;\n#endif\nmain()\n{\n}\n", "constant expression expected"},
    {kDialect, "An array's size must be a constant", Verdict::kRefused, "main()\n{\n  int n;\n  int a[n];\n}\n",
     "constant expression expected"},
    {kDialect, "an initialiser names no element ({ [1] = 2 })", Verdict::kRefused,
     "const int a[3] = { [1] = 2 };\nmain()\n{\n}\n", "expression expected"},
    {kDialect,
     "printf takes %d, %u, %x, %c, %s and %%, with no widths, no long and no float: it prints any other conversion "
     "as <%ld?>, marked, and the rest of the format as written",
     Verdict::kRuns,
     "int r_printed; /* expect 21 */\n/* prints \"[42|ok|<%ld?> and %d]\" */\n"
     "main()\n{\n  r_printed = printf(\"[%d|%s|%ld and %d]\", 42, \"ok\", 70000L, 3);\n}\n"},
    {kDialect, "xdata and xstring declare tables in extended memory", Verdict::kRuns,
     "xdata table { 1, 2, 3 };\nxstring words { \"one\", \"two\" };\n"
     "int r_table_far; /* expect 1 */\nint r_words_far; /* expect 1 */\n"
     "main()\n{\n  r_table_far = table >= 0x10000L;\n  r_words_far = words >= 0x10000L;\n}\n"},
    {kDialect, "interrupt functions save every register and return with the right instruction", Verdict::kRuns,
     "int ticks;\ninterrupt void tick()\n{\n  long scratch;\n  ticks++;\n  scratch = ticks * 3L;\n"
     "  ticks = ticks + (int)(scratch - scratch);\n}\n"
     "unsigned r_bc; /* expect 0x1234 */\nunsigned r_de; /* expect 0x5678 */\nunsigned r_hl; /* expect 0x9ABC */\n"
     "unsigned r_ix; /* expect 0x1357 */\nunsigned r_iy; /* expect 0x2468 */\nint r_ticks; /* expect 1 */\n"
     "void run_tick()\n{\n#asm\n\tld bc,1234h\n\tld de,5678h\n\tld hl,9ABCh\n\tld ix,1357h\n\tld iy,2468h\n"
     "\tcall tick\n\tld (r_bc),bc\n\tld (r_de),de\n\tld (r_hl),hl\n\tld (r_ix),ix\n\tld (r_iy),iy\n#endasm\n}\n"
     "main()\n{\n  run_tick();\n  r_ticks = ticks;\n}\n"},
    {kDialect, "xmemok An option of #asm (#asm xmemok), taken and without effect; no function takes it",
     Verdict::kCompilesClean, "int one()\n{\n#asm xmemok\n\tld hl,1\n#endasm\n}\nmain()\n{\n  one();\n}\n"},
    {kDialect, "no function takes it", Verdict::kRefused, "xmemok int one()\n{\n  return 1;\n}\nmain()\n{\n}\n",
     "declaration without a type"},
    {kDialect, "C's operators with C's precedence", Verdict::kRuns,
     "int a, b;\nint r_sum; /* expect 14 */\nint r_shift; /* expect 8 */\nint r_mask; /* expect 0 */\n"
     "int r_logic; /* expect 1 */\nint r_choice; /* expect 3 */\n"
     "main()\n{\n  a = 3;\n  b = 4;\n  r_sum = 2 + a * b;\n  r_shift = 1 << a - 1 + 1;\n  r_mask = 6 & a == 2;\n"
     "  r_logic = a < b && b < 5 || 0;\n  r_choice = a > b ? b : a == 3 ? 3 : 0;\n}\n"},
    // ---- the directives ----
    {kDialect, "As in C, but that #if knows no defined()", Verdict::kRuns,
     "#define SQUARE(x) ((x) * (x))\n#define LEVEL 2\n#define GONE\n#undef GONE\n"
     "int r_square; /* expect 49 */\nint r_level; /* expect 20 */\nint r_gone; /* expect 1 */\n"
     "main()\n{\n  r_square = SQUARE(3 + 4);\n#if LEVEL == 1\n  r_level = 10;\n#elif LEVEL * 2 == 4\n"
     "  r_level = 20;\n#else\n  r_level = 30;\n#endif\n#ifndef GONE\n  r_gone = 1;\n#endif\n}\n"},
    {kDialect, "#class auto / static Whether locals are automatic or static by default", Verdict::kRuns,
     "#class static\nint counter()\n{\n  int n;\n  #GLOBAL_INIT { n = 0; }\n  n++;\n  return n;\n}\n#class auto\n"
     "int r_count; /* expect 2 */\nmain()\n{\n  counter();\n  r_count = counter();\n}\n"},
    {kDialect, "#GLOBAL_INIT { … } Statements run once when the program starts, before main's first statement",
     Verdict::kRuns,
     "int ready;\nvoid never_called()\n{\n  #GLOBAL_INIT { ready = 7; }\n}\nint r_ready; /* expect 7 */\n"
     "main()\n{\n  r_ready = ready;\n}\n"},
    {kDialect,
     "#makechain, #funcchain, segchain A function chain: named segments of code, collected from every module, run in "
     "turn when the chain is called",
     Verdict::kRuns,
     "#makechain startup\nint inits;\nvoid add_hundred()\n{\n  inits = inits + 100;\n}\n#funcchain startup add_hundred\n"
     "void part_one()\n{\n  segchain startup\n  {\n    inits = inits + 1;\n  }\n}\n"
     "void part_two()\n{\n  segchain startup\n  {\n    inits = inits + 10;\n  }\n}\n"
     "int r_inits; /* expect 111 */\nmain()\n{\n  startup();\n  r_inits = inits;\n}\n"},
    {kDialect, "#warns, #warnt, #fatal, #error A serious or trivial warning, a fatal error, an error", Verdict::kWarned,
     "#warns \"look at the timer\"\nmain()\n{\n}\n", "look at the timer"},
    {kDialect, "#warns, #warnt, #fatal, #error A serious or trivial warning, a fatal error, an error", Verdict::kWarned,
     "#warnt \"a small thing\"\nmain()\n{\n}\n", "a small thing"},
    {kDialect, "#warns, #warnt, #fatal, #error A serious or trivial warning, a fatal error, an error",
     Verdict::kRefused, "#error \"not for this board\"\nint twice;\nint twice;\nmain()\n{\n}\n",
     "not for this board", ""},
    {kDialect, "#warns, #warnt, #fatal, #error A serious or trivial warning, a fatal error, an error",
     Verdict::kRefused, "#fatal \"stop here\"\nint twice;\nint twice;\nmain()\n{\n}\n", "stop here", "redeclared"},
    // ---- the inline assembler ----
    {kAssembler,
     "name:: defines a global label, which C code and other blocks can reach; name: a label local to its block",
     Verdict::kRuns,
     "int add_one(int v);\n#asm\nadd_one::\n\tld hl,2\n\tadd hl,sp\n\tld a,(hl)\n\tinc hl\n\tld h,(hl)\n\tld l,a\n"
     "\tinc hl\n\tret\n#endasm\nint r_c; /* expect 42 */\nint r_block; /* expect 8 */\n"
     "int from_block()\n{\n#asm\n\tld hl,7\n\tpush hl\n\tcall add_one\n\tpop de\n#endasm\n}\n"
     "main()\n{\n  r_c = add_one(41);\n  r_block = from_block();\n}\n"},
    {kAssembler, "name: a label local to its block", Verdict::kRefused,
     "void waits()\n{\n#asm\nloop:\n\tjr loop\n#endasm\n}\nvoid jumps()\n{\n#asm\n\tjr loop\n#endasm\n}\n"
     "main()\n{\n}\n",
     "'loop' is undefined"},
    {kAssembler, "C names are used as they are: globals and functions by their names, static locals too",
     Verdict::kRuns,
     "int total;\nint r_total; /* expect 2 */\nint r_calls; /* expect 2 */\n"
     "void bump()\n{\n  total++;\n}\n"
     "int counted()\n{\n  static int calls;\n#asm\n\tld hl,(calls)\n\tinc hl\n\tld (calls),hl\n\tcall bump\n"
     "\tld hl,(total)\n\tld (r_total),hl\n#endasm\n  return calls;\n}\n"
     "main()\n{\n  counted();\n  r_calls = counted();\n}\n"},
    {kAssembler,
     "equ gives a name a value; db, dw lay down bytes and words, and db \"text\" a string. Numbers are decimal, "
     "hexadecimal with an h after them (0C000h) or a 0x before them",
     Verdict::kRuns,
     "extern char table[8];\n#asm\nfive:: equ 5\ntable::\n\tdb 10, 0Ah, 0x0A, five\n\tdw 0C000h\n\tdb \"ok\"\n#endasm\n"
     "int r_bytes; /* expect 35 */\nunsigned r_word; /* expect 0xC000 */\nint r_text; /* expect 107 */\n"
     "main()\n{\n  r_bytes = table[0] + table[1] + table[2] + table[3];\n  r_word = table[4] | table[5] << 8;\n"
     "  r_text = table[7];\n}\n"},
    {kAssembler,
     "Arguments are pushed from the last to the first, so the first one lies just above the return address (at SP+2 "
     "on entry) and each next one above it; the caller removes them",
     Verdict::kRuns,
     "int first(int a, int b)\n{\n#asm\n\tld hl,2\n\tadd hl,sp\n\tld a,(hl)\n\tinc hl\n\tld h,(hl)\n\tld l,a\n#endasm\n}\n"
     "int second(int a, int b)\n{\n#asm\n\tld hl,4\n\tadd hl,sp\n\tld a,(hl)\n\tinc hl\n\tld h,(hl)\n\tld l,a\n"
     "#endasm\n}\nint r_first; /* expect 11 */\nint r_second; /* expect 22 */\n"
     "main()\n{\n  r_first = first(11, 22);\n  r_second = second(11, 22);\n}\n"},
    {kAssembler, "An int or a pointer comes back in HL, a long in BC:DE (BC the high word)", Verdict::kRuns,
     "char *where()\n{\n#asm\n\tld hl,1234h\n#endasm\n}\nlong joined()\n{\n#asm\n\tld bc,1234h\n\tld de,5678h\n"
     "#endasm\n}\nunsigned r_pointer; /* expect 0x1234 */\nlong r_long; /* expect 0x12345678 */\n"
     "main()\n{\n  r_pointer = (unsigned)where();\n  r_long = joined();\n}\n"},
    {kAssembler, "In memory and on the stack every value lies low byte first", Verdict::kRuns,
     "long value;\nint r_low; /* expect 0x78 */\nint r_high; /* expect 0x12 */\n"
     "int low_byte(long v)\n{\n#asm\n\tld hl,2\n\tadd hl,sp\n\tld l,(hl)\n\tld h,0\n#endasm\n}\n"
     "main()\n{\n  value = 0x12345678L;\n  r_low = low_byte(value);\n  r_high = ((char *)&value)[3];\n}\n"},
    // ---- the library ----
    {kLibrary,
     "DEFAULT.H, is read before every program and makes the others known with #use, so a program calls their "
     "functions without any set-up",
     Verdict::kRuns, "int r_put; /* expect 1 */\n/* prints \"ready\\n\" */\nmain()\n{\n  r_put = puts(\"ready\");\n}\n"},
    {kLibrary, "When the bit number is a constant, the compiler makes a single instruction of these, and the number must be 0 to 7",
     Verdict::kRefused, "char flags[2];\nmain()\n{\n  SET(flags, 8);\n}\n", "bit number above 7"},
    {kLibrary, "Writes one character and returns it", Verdict::kRuns,
     "int r_char; /* expect 65 */\n/* prints \"A\" */\nmain()\n{\n  r_char = putchar('A');\n}\n"},
    {kLibrary, "Ends the program with the code", Verdict::kRuns,
     "int r_before; /* expect 1 */\nint r_after; /* expect 0 */\nmain()\n{\n  r_before = 1;\n  exit(3);\n"
     "  r_after = 1;\n}\n"},
    {kLibrary, "a program calls their functions without any set-up", Verdict::kCompilesClean,
     "char flags[2];\nint port, bit;\nmain()\n{\n  bit = 3;\n  port = 0x3F;\n  BIT(flags, bit);\n  SET(flags, bit);\n"
     "  RES(flags, bit);\n  IBIT(port, bit);\n  ISET(port, bit);\n  IRES(port, bit);\n  EBIT(port, bit);\n"
     "  ESET(port, bit);\n  ERES(port, bit);\n  printf(\"%d\", bit);\n  puts(\"\");\n  putchar('x');\n"
     "  bit = getchar();\n  exit(0);\n}\n"},
};

// GoogleTest prints a parameter through this function when naming it in a failure. Showing the
// rule's words is more readable than the struct's raw bytes.
void PrintTo(const Rule &rule, std::ostream *out) { *out << rule.says; }

// The page's stem followed by the entry's index, e.g. "dialect0" or "assembler31". The index keeps
// names unique where entries share a page, and the result contains only characters GoogleTest
// accepts in a test name.
std::string RuleName(const ::testing::TestParamInfo<Rule> &info) {
  return fmt::format("{}{}", fs::path(info.param.page).stem().string(), info.index);
}

class HelpRuleTest : public ::testing::TestWithParam<Rule> {};

// The help's wording is checked first for every verdict. A failure there does not skip the
// compiler checks that follow.
TEST_P(HelpRuleTest, TheCompilerKeepsIt) {
  const Rule &rule = GetParam();
  SCOPED_TRACE(rule.says);
  ExpectTheHelpSays(rule.page, rule.says);
  if (rule.verdict == Verdict::kRuns) {
    // ProblemsOnBothProcessors returns a list. Each entry becomes its own failure, so a run that
    // breaks on one processor and several values reports them all.
    for (const std::string &problem : testing::ProblemsOnBothProcessors(rule.program))
      ADD_FAILURE() << problem;
    // Returning here keeps kRuns programs from also going through the per-processor compile loop
    // below. That is why the switch's kRuns case does nothing.
    return;
  }
  for (const Processor &processor : kProcessors) {
    SCOPED_TRACE(processor.name);
    TempDir dir;
    const Compiled compiled = Compile(rule.program, processor, dir);
    const std::string &output = compiled.outcome.output;
    switch (rule.verdict) {
    case Verdict::kCompilesClean:
      EXPECT_EQ(compiled.outcome.exitCode, 0);
      EXPECT_EQ(output, "");
      break;
    case Verdict::kRefused:
      // Refusal means exit code exactly 1, not merely non-zero.
      EXPECT_EQ(compiled.outcome.exitCode, 1);
      // The message must follow "ERROR: " directly. A warning carrying the same text does not
      // satisfy a kRefused rule.
      EXPECT_NE(output.find(std::string("ERROR: ") + rule.message), std::string::npos) << output;
      break;
    case Verdict::kWarned:
      // A warned program still compiles, so exit code 0 is required here while the output must
      // carry the warning. This is what separates kWarned from kCompilesClean.
      EXPECT_EQ(compiled.outcome.exitCode, 0);
      EXPECT_NE(output.find(std::string("WARNING: ") + rule.message), std::string::npos) << output;
      break;
    // Reached by no rule, since kRuns returned above. It is listed so the switch names every
    // enumerator.
    case Verdict::kRuns: break;
    }
    // Runs after the verdict's checks, on the same output, for each processor.
    if (*rule.unsaid) {
      EXPECT_EQ(output.find(rule.unsaid), std::string::npos) << output;
    }
  }
}

// One test per kRules entry, named by RuleName and printed through PrintTo.
INSTANTIATE_TEST_SUITE_P(Rules, HelpRuleTest, ::testing::ValuesIn(kRules), RuleName);

// ---- rules of where code goes and what code it is -------------------------

// Functions of 44 to 400 bytes, each its own size.
std::string SizedFunctions() {
  // The functions all read and write this one array. Each statement therefore loads and stores
  // memory, which gives the functions real size.
  std::string text = "int g[8];\n";
  for (int n = 1; n <= 8; ++n) {
    text += fmt::format("int f{}(int a)\n{{\n", n);
    // f_n gets 2n statements, so each function is larger than the one before it. For example, f1
    // writes g[0] = g[3] + a and g[1] = g[4] + a. The index pairs wrap modulo 8 so they stay
    // inside g.
    for (int line = 0; line < n * 2; ++line)
      text += fmt::format("  g[{}] = g[{}] + a;\n", line % 8, (line + 3) % 8);
    text += "  return a;\n}\n";
  }
  // The start-up code reaches main in root memory only.
  return text + "root main()\n{\n  f1(1); f2(2); f3(3); f4(4); f5(5); f6(6); f7(7); f8(8);\n}\n";
}

// The placement tests treat a function whose map address is at or above this value as placed in
// extended memory, and one below it as placed in root memory.
constexpr uint32_t kWindowStart = 0xE000;

TEST(HelpPlacementTest, AnymemKeepsFunctionsInRootMemoryWhileItsRoomLasts) {
  ExpectTheHelpSays(kDialect, "#memmap anymem N (and anymem alone, with N = 8192) sends a function to extended memory "
                              "once fewer than N bytes of root code space are left before the root data. anymem is "
                              "the default.");
  // Each #memmap line is paired with the placement expected for all eight functions alike. A mixed
  // outcome therefore fails for each function on the wrong side.
  struct Case {
    const char *memmap;
    bool inExtendedMemory;
  } cases[] = {
      {"", false},                     // the default, anymem 8192
      {"#memmap anymem 40\n", false},  // room for far more than 40 bytes
      {"#memmap anymem 60000\n", true}, // less room than that before the data
      {"#memmap xmem\n", true},
  };
  for (const Processor &processor : kProcessors) {
    for (const Case &c : cases) {
      SCOPED_TRACE(fmt::format("{} {}", processor.name, c.memmap));
      TempDir dir;
      // The #memmap line is prepended so it comes before every function, including main's explicit
      // `root`.
      const Compiled compiled = CompileClean(std::string(c.memmap) + SizedFunctions(), processor, dir);
      for (int n = 1; n <= 8; ++n) {
        const std::optional<MapFunction> f = compiled.Function(fmt::format("f{}", n));
        ASSERT_TRUE(f);
        // These bounds hold the program to the sizes the placement cases assume. If code
        // generation shrinks the functions, this fails before the placement checks mislead.
        EXPECT_GE(f->size, 44u);
        EXPECT_LE(f->size, 400u);
        // Placement is judged only by the function's address relative to kWindowStart, the same
        // way for both processors.
        EXPECT_EQ(f->address >= kWindowStart, c.inExtendedMemory) << "f" << n << " at " << f->address;
      }
    }
  }
}

TEST(HelpPlacementTest, RootAndXmemBeforeAFunctionPlaceItWhateverTheDefault) {
  ExpectTheHelpSays(kDialect, "root and xmem before a function say where its code goes (#memmap sets the default)");
  ExpectTheHelpSays(kDialect, "root / xmem Before a function: its code goes to root memory, or to extended memory.");
  // Each of the four functions tests a different source of placement. near_one overrides the xmem
  // default with root. by_default follows #memmap xmem. far_one overrides the root default set by
  // the second #memmap. now_root follows that new default. main, compiled under #memmap root,
  // stays in root memory for the start-up code.
  const std::string program = "#memmap xmem\nint g;\nroot void near_one()\n{\n  g = 1;\n}\n"
                              "void by_default()\n{\n  g = 2;\n}\n#memmap root\nxmem void far_one()\n{\n  g = 3;\n}\n"
                              "void now_root()\n{\n  g = 4;\n}\n"
                              "main()\n{\n  near_one();\n  by_default();\n  far_one();\n  now_root();\n}\n";
  for (const Processor &processor : kProcessors) {
    SCOPED_TRACE(processor.name);
    TempDir dir;
    const Compiled compiled = CompileClean(program, processor, dir);
    // Expected placement by name, as true for extended memory. The order matches the program's
    // functions.
    const std::pair<const char *, bool> placed[] = {
        {"near_one", false}, {"by_default", true}, {"far_one", true}, {"now_root", false}};
    for (const auto &[name, far] : placed) {
      const std::optional<MapFunction> f = compiled.Function(name);
      ASSERT_TRUE(f) << name;
      EXPECT_EQ(f->address >= kWindowStart, far) << name;
    }
  }
}

TEST(HelpCodeTest, NodebugLeavesOutTheHooksAndNorstOnlyThoseOfEntryAndExit) {
  ExpectTheHelpSays(kDialect, "nodebug functions carry no debugger hooks");
  ExpectTheHelpSays(kDialect, "#debug, #nodebug Debugger hooks on or off from here.");
  ExpectTheHelpSays(kDialect, "The function goes without the debugger's step hooks at its entry and exit; its "
                              "statements keep their restarts (rst 28h), which nodebug leaves out too.");
  ExpectTheHelpSays(kAssembler, "A #asm nodebug block carries no debugger hooks.");
  // The body holds two statements, the assignment and the return. A function that keeps its
  // restarts is expected to show exactly two.
  const std::string body = "(int a)\n{\n  a = a + 1;\n  return a + 1;\n}\n";
  // #nodebug and #debug bracket only quiet_too, so the functions after it compile with hooks
  // again. The asm block's line beginning with "c" holds a C statement inside #asm nodebug.
  const std::string program = "int hooked" + body + "norst int stepless" + body + "nodebug int quiet" + body +
                              "#nodebug\nint quiet_too" + body + "#debug\n" +
                              "int g;\nvoid block_without_hooks()\n{\n#asm nodebug\n\tld hl,1\nc\tg = 5;\n#endasm\n}\n" +
                              "main()\n{\n  hooked(1);\n  stepless(1);\n  quiet(1);\n  quiet_too(1);\n"
                              "  block_without_hooks();\n}\n";
  for (const Processor &processor : kProcessors) {
    SCOPED_TRACE(processor.name);
    TempDir dir;
    const Compiled compiled = CompileClean(program, processor, dir);
    // Counts decoded lines that begin with the decoder's padded spelling "rst   28h". If that
    // spacing changes, every count becomes 0.
    auto restarts = [&](const char *name) {
      const std::vector<std::string> code = compiled.Code(name);
      return std::ranges::count_if(code, [](const std::string &line) { return line.starts_with("rst   28h"); });
    };
    // One restart each for the assignment and the return.
    EXPECT_EQ(restarts("hooked"), 2);
    EXPECT_EQ(restarts("stepless"), 2);
    EXPECT_EQ(restarts("quiet"), 0);
    EXPECT_EQ(restarts("quiet_too"), 0);
    // stepless keeps the same two restarts as hooked. Any size difference between them must
    // therefore come from the entry and exit hooks that norst leaves out.
    EXPECT_LT(compiled.Function("stepless")->size, compiled.Function("hooked")->size) << "no entry and exit hooks";
    // The function's own end keeps its restart; the block's C line has none.
    EXPECT_EQ(restarts("block_without_hooks"), 1);
  }
}

TEST(HelpCodeTest, UseixFunctionsAddressTheirFrameWithIx) {
  ExpectTheHelpSays(kDialect, "useix functions address their frame with IX");
  ExpectTheHelpSays(kDialect, "#useix, #nouseix The frame through IX, or not, from here.");
  // One parameter and one local. Each should give exactly one frame row in the map, naming the
  // register that addresses it.
  const std::string body = "(int a)\n{\n  int b;\n  b = a;\n  return b;\n}\n";
  const std::string program = "useix int framed" + body + "int plain" + body + "#useix\nint framed_too" + body +
                              "#nouseix\nint plain_too" + body +
                              "main()\n{\n  framed(1);\n  plain(2);\n  framed_too(3);\n  plain_too(4);\n}\n";
  for (const Processor &processor : kProcessors) {
    SCOPED_TRACE(processor.name);
    TempDir dir;
    const Compiled compiled = CompileClean(program, processor, dir);
    // The register names are padded with spaces so that only a standalone IX or SP field in a row
    // matches. Text merely containing those letters does not.
    for (const auto &[name, base] : {std::pair{"framed", " IX "}, std::pair{"plain", " SP "},
                                     std::pair{"framed_too", " IX "}, std::pair{"plain_too", " SP "}}) {
      const std::vector<std::string> rows = compiled.FrameRows(name);
      // Exactly the two rows, one for a and one for b. A prefix collision with the _too functions
      // would show up as extra rows here.
      EXPECT_EQ(rows.size(), 2u) << name;
      for (const std::string &row : rows)
        EXPECT_NE(row.find(base), std::string::npos) << row;
    }
  }
}

TEST(HelpCodeTest, SizeMakesAFunctionSmallerThanSpeed) {
  ExpectTheHelpSays(kDialect, "size / speed Compile the function small or fast.");
  // Loads and stores of longs through a pointer, plus a long addition. This gives the size and
  // speed choices code where they can differ.
  const std::string body = "(long *p)\n{\n  g = *p;\n  h = p[1];\n  return g + h;\n}\n";
  const std::string program =
      "long g, h;\nsize long small" + body + "speed long fast" + body + "main()\n{\n  small(&g);\n  fast(&g);\n}\n";
  for (const Processor &processor : kProcessors) {
    SCOPED_TRACE(processor.name);
    TempDir dir;
    const Compiled compiled = CompileClean(program, processor, dir);
    // Strictly smaller. Equal sizes fail, because the two qualifiers are expected to make
    // different code.
    EXPECT_LT(compiled.Function("small")->size, compiled.Function("fast")->size);
  }
}

// The Z180 multiplies two ints through a routine, the Corvid in one
// instruction; both divide through routines.
TEST(HelpCodeTest, IntArithmeticCallsTheRoutinesTheHelpNames) {
  ExpectTheHelpSays(kDialect, "/ and % on int call routines too, and so does * on the Z180, which multiplies only 8 "
                              "by 8 bits (the Corvid multiplies two ints in one instruction)");
  // One product, one quotient and one remainder, so that each routine is needed if the processor
  // uses it. The operand values do not matter: only the map is read, not a run.
  const std::string program = "int a, b, r;\nmain()\n{\n  a = 300;\n  b = 7;\n  r = a * b;\n  r = a / b + a % b;\n}\n";
  for (const Processor &processor : kProcessors) {
    SCOPED_TRACE(processor.name);
    TempDir dir;
    const Compiled compiled = CompileClean(program, processor, dir);
    // c_mult's presence must match the processor exactly: present on the Z180, absent on the
    // Corvid.
    EXPECT_EQ(compiled.Function("c_mult").has_value(), processor.cpu == TargetCpu::Z180);
    // A division or remainder of ints pulls c_div in on both processors.
    EXPECT_TRUE(compiled.Function("c_div"));
  }
}

// Shared data is changed whole with interrupts off, protected data through
// a routine of its own, as the table's programs of them store, step, read
// and copy it: no instruction of theirs reaches a shared long's or float's
// bytes by its address, nor stores a protected one's, and each function
// calls the routines its code needs (an assignment's store st4.s on the
// Z180, slong_s on the Corvid, and ++'s slong.s, which is the same; the
// load llong.s; the block copy doldir.s; the protected stores st4.ss and
// slong_ss; in a function compiled for size, an assignment's store of near
// data st4. or slong_, and its load llong.). No interrupt comes in these
// runs; the table runs them to their values.
TEST(HelpCodeTest, SharedDataIsChangedWithInterruptsOff) {
  ExpectTheHelpSays(kDialect, "shared variables are changed with interrupts off, so that an interrupt never sees "
                              "half of one");
  ExpectTheHelpSays(kDialect, "shared Data changed with interrupts off.");
  struct Calls {
    const char *function;
    // Labels as the map names them, on the Z180 and on the Corvid.
    std::vector<const char *> z180, corvid;
    // Marks a function whose only copying is of shared data. Any ldir in its own code fails the
    // test, because that copy should go through doldir_s instead.
    bool copiesOnlySharedData = false; // so no ldir of its own
  };
  // One program from kProgramsDir, the map names of its shared and protected data objects, and the
  // routines each listed function must call.
  struct Case {
    const char *program;
    std::vector<const char *> shared, protectedData; // longs and floats
    std::vector<Calls> calls;
  } cases[] = {
      {"shared_long_stores",
       {"ticks", "mask", "level", "history"},
       {"boots"},
       {{"main", {"st4_s", "llong_s", "st4_ss"}, {"slong_s", "llong_s", "slong_ss"}},
        {"tally", {"st4_s", "llong_s", "st4_", "llong_"}, {"slong_s", "llong_s", "slong_", "llong_"}}}},
      // Their int and char members are words and bytes, read and written
      // in one instruction.
      {"shared_structure_copies",
       {},
       {},
       {{"main", {"doldir_s", "llong_s"}, {"doldir_s", "llong_s"}}, {"current", {"doldir_s"}, {"doldir_s"}, true}}},
  };
  // Matches an operand that is a 4-hex-digit address in parentheses, at the start of the line or
  // after a space or a comma. Group 1 tells the operand's side. In "ld    (C010),hl" it follows a
  // space, so it is the first operand and the instruction stores. In "ld    hl,(C010)" it follows
  // a comma, so it loads. At the start of the line, group 1 is empty and counts as no store.
  static const std::regex kDirect(R"((^|[ ,])\(([0-9A-F]{4})\))");
  for (const Case &c : cases)
    for (const Processor &processor : kProcessors) {
      SCOPED_TRACE(std::string(c.program) + " on the " + processor.name);
      TempDir dir;
      // The programs are read from the shared programs directory, so the same sources drive the
      // run tests that check their values.
      const Compiled compiled =
          CompileClean(ReadWholeText(testing::kProgramsDir + "/" + c.program + ".c"), processor, dir);
      // The map's data objects, with the address and size used by `reaches`.
      const std::vector<MapFunction> data = ReadMapDataObjects(compiled.map);
      // True when `address` falls in the half-open range [object address, object address + size).
      // A name the map lacks adds a failure and counts as not reached, so the loops below keep
      // going.
      const auto reaches = [&](uint32_t address, const char *name) {
        const auto object = std::ranges::find(data, std::string(name), &MapFunction::name);
        EXPECT_NE(object, data.end()) << name;
        return object != data.end() && address >= object->address && address < object->address + object->size;
      };
      for (const Calls &expected : c.calls) {
        std::set<uint32_t> called;
        for (const std::string &line : compiled.Code(expected.function)) {
          // A call's target is the last space-separated token of the decoded line, read as hex.
          // The set of these targets is compared with the routines' label addresses at the end.
          if (line.starts_with("call"))
            called.insert(uint32_t(std::stoul(line.substr(line.find_last_of(' ') + 1), nullptr, 16)));
          EXPECT_FALSE(expected.copiesOnlySharedData && line.starts_with("ldir")) << expected.function << ": " << line;
          std::smatch operand;
          if (!std::regex_search(line, operand, kDirect))
            continue;
          const uint32_t address = uint32_t(std::stoul(operand[2].str(), nullptr, 16));
          // A space before the parenthesis means the address is the destination operand.
          const bool store = operand[1].str() == " ";
          // Shared longs and floats may not be touched by direct addressing at all, whether by
          // load or store. Reads and writes must go through the routines.
          for (const char *name : c.shared)
            EXPECT_FALSE(reaches(address, name)) << expected.function << " reaches " << name << ": " << line;
          // Protected data may be read directly. Only a direct store into its bytes fails.
          for (const char *name : c.protectedData)
            EXPECT_FALSE(store && reaches(address, name)) << expected.function << " stores " << name << ": " << line;
        }
        // The routine list is chosen by the processor. The map names the same operation
        // differently on each, for example st4_s on the Z180 and slong_s on the Corvid.
        for (const char *routine : processor.cpu == TargetCpu::Z180 ? expected.z180 : expected.corvid) {
          const std::optional<MapFunction> label = compiled.Function(routine);
          ASSERT_TRUE(label) << routine;
          // The call must target the label's exact address, so a call into the middle of a routine
          // does not count.
          EXPECT_TRUE(called.contains(label->address)) << expected.function << " calls no " << routine;
        }
      }
    }
}

// A library's module is compiled in when the program names what it
// defines, after the program's own code; #precompile names one the program
// does not call.
TEST(HelpLibraryTest, OnlyTheModulesOfNamesTheProgramUsesAreCompiledIn) {
  ExpectTheHelpSays(kDialect, "#use \"LIB.LIB\" Makes a library's modules known: the ones that define a name the "
                              "program uses are compiled in after the program text.");
  ExpectTheHelpSays(kLibrary, "Only the modules that define a name the program uses are compiled into it.");
  ExpectTheHelpSays(kDialect, "#precompile name, … Library functions compiled into the program whether it calls "
                              "them or not.");
  ExpectTheHelpSays(kLibrary, "when it is a variable, the program calls the function, which takes any number");
  // The bit number 3 is a constant. SET should therefore become a single instruction here, and its
  // module should be left out along with everything else the program never names.
  const std::string program = "char flags[2];\nint n;\nmain()\n{\n  putchar('x');\n  SET(flags, 3);\n}\n";
  // puts is named only by #precompile, never called, so its presence can only come from the
  // directive.
  const std::string precompiled = "#precompile puts\n" + program;
  // n is a variable, so SET must be called as a function and its module compiled in.
  const std::string variableBit = "char flags[2];\nint n;\nmain()\n{\n  n = 9;\n  SET(flags, n);\n}\n";
  for (const Processor &processor : kProcessors) {
    SCOPED_TRACE(processor.name);
    TempDir dir;
    const Compiled compiled = CompileClean(program, processor, dir);
    ASSERT_TRUE(compiled.Function("putchar"));
    // A higher address than main's shows that the library module was placed after the program's
    // own code.
    EXPECT_GT(compiled.Function("putchar")->address, compiled.Function("main")->address);
    // Names from modules the program does not use, including SET, which is absent because its bit
    // number is constant. Each must be missing from the map.
    for (const char *unused : {"printf", "puts", "getchar", "SET", "F_add"})
      EXPECT_FALSE(compiled.Function(unused)) << unused;
    // Each compile gets its own directory, so its map is not read from the previous compile's
    // prog.map.
    TempDir precompileDir;
    EXPECT_TRUE(CompileClean(precompiled, processor, precompileDir).Function("puts"));
    TempDir variableDir;
    EXPECT_TRUE(CompileClean(variableBit, processor, variableDir).Function("SET"));
  }
}

// #ximport's file, beside the program, becomes data in extended memory.
TEST(HelpLibraryTest, XimportMakesAFilesBytesDataInExtendedMemory) {
  ExpectTheHelpSays(kDialect, "#ximport \"file\" name A file's bytes as data in extended memory.");
  TempDir dir;
  // The file sits in this test's own temporary directory. The program names it by the path that
  // Write returns.
  const std::string file = dir.Write("table.bin", "ABCDEFGH");
  // The doubled braces are fmt's escape for the literal braces of main's body.
  const std::string program = fmt::format("#ximport \"{}\" table\nint r_far; /* expect 1 */\n"
                                          "main()\n{{\n  r_far = table >= 0x10000L;\n}}\n",
                                          file);
  for (const std::string &problem : testing::ProblemsOnBothProcessors(program))
    ADD_FAILURE() << problem;
}

// Every word of the keyword table is refused as a name.
TEST(HelpKeywordTest, EveryWordOfTheTableIsReserved) {
  ExpectTheHelpSays(kDialect, "these words are reserved");
  const std::string page = HelpPageSource(kDialect);
  // The keyword table is the first table after the "keywords" heading. The slice runs from the
  // heading to that table's closing tag.
  const size_t table = page.find("<h2 id=\"keywords\">");
  const std::string keywords = page.substr(table, page.find("</table>", table) - table);
  // Only the first cell of each row holds keywords. The non-greedy match stops at that cell's own
  // </td>.
  static const std::regex kWord(R"(<tr><td[^>]*>(.*?)</td>)");
  std::set<std::string> words;
  for (std::sregex_iterator at(keywords.begin(), keywords.end(), kWord), end; at != end; ++at) {
    // A cell may list several words, each in its own <code> run of lowercase letters and
    // underscores. Other text in the cell is ignored.
    static const std::regex kCode(R"(<code>([a-z_]+)</code>)");
    const std::string cell = (*at)[1].str();
    for (std::sregex_iterator code(cell.begin(), cell.end(), kCode); code != end; ++code)
      words.insert((*code)[1].str());
  }
  // A floor on the number of words found. If the heading or the markup changes and the scan finds
  // little, the test fails instead of passing vacuously.
  EXPECT_GE(words.size(), 25u);
  std::string program;
  // Every word is declared as a global int in one compile. Each declaration must draw its own "is
  // a reserved word" message from that single output. std::set removes words that appear in more
  // than one cell.
  for (const std::string &word : words)
    program += "int " + word + ";\n";
  program += "main()\n{\n}\n";
  TempDir dir;
  // Only the Z180 is compiled. The exit code is not checked, only that every word is named in the
  // output.
  const std::string output = Compile(program, kZ180, dir).outcome.output;
  for (const std::string &word : words)
    EXPECT_NE(output.find("'" + word + "' is a reserved word"), std::string::npos) << word;
}

// ---- the inline assembler's instructions ------------------------------

// One form of each mnemonic the assembler's page lists.
const std::map<std::string, std::string> kInstructionForms = {
    {"adc", "adc a,b"},     {"add", "add a,b"},   {"and", "and b"},       {"bit", "bit 0,a"},    {"call", "call here"},
    {"ccf", "ccf"},         {"cp", "cp b"},       {"cpd", "cpd"},         {"cpdr", "cpdr"},      {"cpi", "cpi"},
    {"cpir", "cpir"},       {"cpl", "cpl"},       {"daa", "daa"},         {"dec", "dec b"},      {"di", "di"},
    {"djnz", "djnz here"},  {"ei", "ei"},         {"ex", "ex de,hl"},     {"exx", "exx"},        {"halt", "halt"},
    {"im", "im 1"},         {"in", "in a,(c)"},   {"in0", "in0 a,(3Fh)"}, {"inc", "inc b"},      {"ind", "ind"},
    {"indr", "indr"},       {"ini", "ini"},       {"inir", "inir"},       {"jp", "jp here"},     {"jr", "jr here"},
    {"ld", "ld a,b"},       {"ldd", "ldd"},       {"lddr", "lddr"},       {"ldi", "ldi"},        {"ldir", "ldir"},
    {"mlt", "mlt bc"},      {"neg", "neg"},       {"nop", "nop"},         {"or", "or b"},        {"otdm", "otdm"},
    {"otdmr", "otdmr"},     {"otdr", "otdr"},     {"otim", "otim"},       {"otimr", "otimr"},    {"otir", "otir"},
    {"out", "out (c),a"},   {"out0", "out0 (3Fh),a"}, {"outd", "outd"},   {"outi", "outi"},      {"pop", "pop bc"},
    {"push", "push bc"},    {"res", "res 0,a"},   {"ret", "ret"},         {"reti", "reti"},      {"retn", "retn"},
    {"rl", "rl b"},         {"rla", "rla"},       {"rlc", "rlc b"},       {"rlca", "rlca"},      {"rld", "rld"},
    {"rr", "rr b"},         {"rra", "rra"},       {"rrc", "rrc b"},       {"rrca", "rrca"},      {"rrd", "rrd"},
    {"rst", "rst 38h"},     {"sbc", "sbc a,b"},   {"scf", "scf"},         {"set", "set 0,a"},    {"sla", "sla b"},
    {"slp", "slp"},         {"sra", "sra b"},     {"srl", "srl b"},       {"sub", "sub b"},      {"tst", "tst b"},
    {"tstio", "tstio 1"},   {"xor", "xor b"},
    // The Corvid's own.
    {"ioi", "ioi ld a,(hl)"}, {"ioe", "ioe ld a,(hl)"}, {"ipset", "ipset 1"}, {"ipres", "ipres"},
    {"lcall", "lcall 3,0D000h"}, {"ljp", "ljp here"}, {"lret", "lret"}, {"xpc", "ld a,xpc"},
    {"ldp", "ldp hl,(hl)"}, {"bool", "bool hl"}, {"mul", "mul"}, {"altd", "altd ld a,b"}};

// The words of the <code> runs of the page's text between two markers.
std::vector<std::string> CodeWordsBetween(const std::string &source, const std::string &from, const std::string &to) {
  // Starts at the first occurrence of `from` and ends at the first `to` after it, splitting each
  // <code> run on whitespace. For example, "<code>ld ldi</code>" gives "ld" and "ldi". For the
  // Corvid's missing instructions, `to` is ":", so the slice ends at the first colon after the
  // marker.
  const size_t start = source.find(from);
  const std::string part = source.substr(start, source.find(to, start) - start);
  std::vector<std::string> words;
  // Runs containing markup do not match this pattern. Only plain text between <code> tags is
  // taken.
  static const std::regex kCode(R"(<code>([^<]*)</code>)");
  for (std::sregex_iterator at(part.begin(), part.end(), kCode), end; at != end; ++at) {
    std::istringstream in((*at)[1].str());
    for (std::string word; in >> word;)
      words.push_back(word);
  }
  return words;
}

// A program of the instructions, each in a block of its own after the
// global label the jumps go to; the line of each.
struct Instructions {
  std::string program = "#asm\nhere::\n\tnop\n#endasm\n";
  // Maps each instruction's source line number to the form written there. ExpectRefused looks for
  // that line in the compiler's messages.
  std::map<int, std::string> lines;
};
Instructions InstructionsProgram(const std::vector<std::string> &mnemonics) {
  // Each instruction's block takes three lines: #asm, the instruction, then #endasm.
  constexpr int kLinesABlock = 3;
  Instructions instructions;
  int line = 4;
  for (const std::string &mnemonic : mnemonics) {
    const auto form = kInstructionForms.find(mnemonic);
    // A mnemonic with no form in the table adds a failure and is skipped without advancing `line`.
    // The line numbers of the following blocks stay correct.
    if (form == kInstructionForms.end()) {
      ADD_FAILURE() << "no form of " << mnemonic << " to assemble";
      continue;
    }
    instructions.program += "#asm\n\t" + form->second + "\n#endasm\n";
    line += kLinesABlock;
    instructions.lines[line - 1] = form->second;
  }
  // An empty main gives a complete program, so a clean compile depends only on the assembler
  // accepting each block.
  instructions.program += "main()\n{\n}\n";
  return instructions;
}

void ExpectTaken(const std::vector<std::string> &mnemonics, const Processor &processor) {
  SCOPED_TRACE(fmt::format("taken on the {}", processor.name));
  TempDir dir;
  // All the mnemonics go into one compile. CompileClean's exit code and empty-output checks report
  // any instruction the assembler rejects or warns about.
  CompileClean(InstructionsProgram(mnemonics).program, processor, dir);
}

// Each in a compile of its own: an assembly error ends the compile.
void ExpectRefused(const std::vector<std::string> &mnemonics, const Processor &processor) {
  // Each mnemonic is compiled alone, and the output must name the prog.c line that holds it. This
  // ties the refusal to that instruction and not to some other line.
  for (const std::string &mnemonic : mnemonics) {
    SCOPED_TRACE(fmt::format("{} refused on the {}", mnemonic, processor.name));
    TempDir dir;
    const Instructions instructions = InstructionsProgram({mnemonic});
    const ProcessOutcome outcome = Compile(instructions.program, processor, dir).outcome;
    EXPECT_EQ(outcome.exitCode, 1);
    // There is at most one entry here, since InstructionsProgram was given a single mnemonic.
    for (const auto &[line, form] : instructions.lines)
      EXPECT_NE(outcome.output.find(fmt::format("prog.c:{}:", line)), std::string::npos) << outcome.output;
  }
}

// Each instruction the page lists assembles on the processor it is listed
// for, and those the page says the Corvid has not, or that are the
// Corvid's own, are refused by the other.
TEST(HelpAssemblerTest, TheListedInstructionsAreTheOnesEachProcessorTakes) {
  const std::string page = HelpPageSource(kAssembler);
  // The Z180 list is every code word from the instructions heading to the end of its table.
  const std::vector<std::string> z180 = CodeWordsBetween(page, "<h2 id=\"instructions\">", "</table>");
  const std::vector<std::string> corvidOwn = CodeWordsBetween(page, "On the Corvid, besides", "</p>");
  const std::vector<std::string> notCorvid = CodeWordsBetween(page, "The Corvid has none of", ":");
  // Floors on each list's size. If a marker moves and a slice comes out nearly empty, the test
  // stops instead of checking almost nothing.
  ASSERT_GE(z180.size(), 70u);
  ASSERT_GE(corvidOwn.size(), 12u);
  ASSERT_GE(notCorvid.size(), 20u);
  // The Corvid's set is its own instructions plus every Z180 instruction the page does not say the
  // Corvid lacks.
  std::vector<std::string> corvid = corvidOwn, corvidOwnOnly;
  std::ranges::copy_if(z180, std::back_inserter(corvid),
                       [&](const std::string &m) { return std::ranges::find(notCorvid, m) == notCorvid.end(); });
  // xpc is a register, which ld takes on the Z180 as a name.
  std::ranges::copy_if(corvidOwn, std::back_inserter(corvidOwnOnly), [](const std::string &m) { return m != "xpc"; });
  ExpectTaken(z180, kZ180);
  ExpectTaken(corvid, kCorvid);
  // The Corvid must refuse each instruction the page says it lacks, and the Z180 must refuse each
  // of the Corvid's own, except xpc.
  ExpectRefused(notCorvid, kCorvid);
  ExpectRefused(corvidOwnOnly, kZ180);
}

// ---- the library's run-time routines --------------------------------------

// The names a library file's module headers list.
std::set<std::string> ModuleNames(const std::string &library) {
  // Library files are read from the shipped library directory, the same one the compiles use.
  const std::string text = ReadWholeText(fs::path(TSW_Z180_LIBRARY) / library);
  std::set<std::string> names;
  static const std::regex kHeader(R"(/\*\*\* beginheader([^*]*)\*/)");
  // Names may contain dots, as routine labels do, so a listed name is kept whole.
  static const std::regex kName(R"([A-Za-z_.][A-Za-z0-9_.]*)");
  for (std::sregex_iterator at(text.begin(), text.end(), kHeader), end; at != end; ++at) {
    const std::string list = (*at)[1].str();
    for (std::sregex_iterator name(list.begin(), list.end(), kName); name != end; ++name)
      names.insert((*name)[0].str());
  }
  return names;
}

TEST(HelpLibraryTest, EachRunTimeRoutineStandsInTheFileTheTableNames) {
  const std::string page = HelpPageSource(kLibrary);
  const size_t start = page.find("<h2 id=\"runtime\">");
  // The slice runs from the run-time heading to the end of the page, so rows are matched in every
  // table after that heading.
  const std::string table = page.substr(start);
  // A row counts only when its first cell is exactly one <code> library file name in capitals
  // ending in ".LIB". Its second cell is taken lazily up to that row's </td></tr>.
  static const std::regex kRow(R"(<tr><td><code>([A-Z]+\.LIB)</code></td><td>([\s\S]*?)</td></tr>)");
  size_t rows = 0;
  for (std::sregex_iterator at(table.begin(), table.end(), kRow), end; at != end; ++at, ++rows) {
    const std::string library = (*at)[1].str();
    const std::set<std::string> names = ModuleNames(library);
    // An empty set means the library file has no module headers the pattern reads. This stops the
    // test before every routine of that row fails one by one.
    ASSERT_FALSE(names.empty()) << library;
    const std::string cell = (*at)[2].str();
    static const std::regex kRoutine(R"(<code>([A-Za-z_.]+)</code>)");
    for (std::sregex_iterator routine(cell.begin(), cell.end(), kRoutine); routine != end; ++routine) {
      const std::string name = (*routine)[1].str();
      // The types and statements the routines serve.
      if (name == "long" || name == "float" || name == "switch")
        continue;
      // A routine passes if its library lists it either in the form RoutineLabelName gives or
      // exactly as the table writes it.
      EXPECT_TRUE(names.contains(RoutineLabelName(name)) || names.contains(name))
          << name << " is no routine of " << library;
    }
  }
  // Exactly four library rows are expected. A row whose markup no longer matches the pattern
  // lowers the count and fails here.
  EXPECT_EQ(rows, 4u);
}

} // namespace
} // namespace tsw::target
