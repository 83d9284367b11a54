// The library's printf as programs use it, run on both processors (the Z180
// on the simulator, the Corvid on the concrete machine) with the run-time
// checks on and off. What it takes (%d, %u, %x, %c, %s and %%) prints as
// the host's C library prints it, the arguments narrowed to the dialect's
// widths. What it does not take (a width, a size, a float, another letter)
// is written as it stands between < and ?>, and so is the rest of the
// format, without reading another argument.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "corvid_program_run.h"

namespace tsw::target {
namespace {

enum class Argument { kInt, kUnsigned, kString, kChar };

struct PrintCase {
  const char *format;
  Argument kind;
  int value = 0;
  const char *text = "";
};

// How many arguments the format reads: each case gives its one value to
// every conversion.
size_t ConversionCount(const char *format) {
  size_t count = 0;
  for (const char *p = format; *p; ++p)
    if (*p == '%' && *++p != '%')
      ++count;
  return count;
}

template <typename T> std::string Formatted(const char *format, size_t count, T value) {
  char buffer[512];
  switch (count) {
  case 0: std::snprintf(buffer, sizeof buffer, format, 0); break;
  case 1: std::snprintf(buffer, sizeof buffer, format, value); break;
  case 2: std::snprintf(buffer, sizeof buffer, format, value, value); break;
  default: std::snprintf(buffer, sizeof buffer, format, value, value, value); break;
  }
  return buffer;
}

// The host's text of the call, with the value of the dialect's width.
std::string HostPrints(const PrintCase &c) {
  const size_t n = ConversionCount(c.format);
  switch (c.kind) {
  case Argument::kInt: return Formatted(c.format, n, int(int16_t(c.value)));
  case Argument::kUnsigned: return Formatted(c.format, n, unsigned(uint16_t(c.value)));
  case Argument::kString: return Formatted(c.format, n, c.text);
  case Argument::kChar: return Formatted(c.format, n, int(c.value));
  }
  return {};
}

// The argument as a program writes it.
std::string ArgumentText(const PrintCase &c) {
  switch (c.kind) {
  case Argument::kInt: return fmt::format("{}", int16_t(c.value));
  case Argument::kUnsigned: return fmt::format("{}U", uint16_t(c.value));
  case Argument::kString: return fmt::format("\"{}\"", c.text);
  case Argument::kChar: return fmt::format("'{}'", char(c.value));
  }
  return {};
}

std::string CLiteral(const std::string &text) {
  std::string literal;
  for (char ch : text) {
    if (ch == '\n')
      literal += "\\n";
    else if (ch == '"' || ch == '\\')
      literal += std::string("\\") + ch;
    else
      literal += ch;
  }
  return literal;
}

// One printf a case, each ending its line; the characters printf counted
// are summed in r_printed.
std::string ProgramFor(const std::vector<PrintCase> &cases) {
  std::string calls, stated;
  size_t printed = 0;
  for (const PrintCase &c : cases) {
    const std::string line = "[" + HostPrints(c) + "]\n";
    printed += line.size();
    stated += fmt::format("/* prints \"{}\" */\n", CLiteral(line));
    std::string arguments;
    for (size_t i = 0; i < ConversionCount(c.format); ++i)
      arguments += ", " + ArgumentText(c);
    calls += fmt::format("  r_printed += printf(\"[{}]\\n\"{});\n", CLiteral(c.format), arguments);
  }
  return fmt::format("int printf(char *format, ...);\n"
                     "int r_printed; /* expect {} */\n{}"
                     "main()\n{{\n  r_printed = 0;\n{}}}\n",
                     printed, stated, calls);
}

void ExpectPrintsAsTheHost(const std::vector<PrintCase> &cases) {
  for (const std::string &problem : testing::ProblemsOnBothProcessors(ProgramFor(cases)))
    ADD_FAILURE() << problem;
}

using enum Argument;

TEST(PrintfRunTest, TheConversionsItTakesPrintAsC) {
  ExpectPrintsAsTheHost({
      {"%d", kInt, -32768},
      {"%d", kInt, 32767},
      {"%d %d", kInt, 0},
      {"%u", kUnsigned, 65535},
      {"%x", kUnsigned, 0xBEEF},
      {"%x", kUnsigned, 0},
      {"%c%c", kChar, 'z'},
      {"%s", kString, 0, "board"},
      {"<%s>", kString, 0, ""},
      {"100%%", kInt, 0},
  });
}

// A conversion printf does not take ends what it converts: the marked
// conversion and the rest of the format stand as written, and no further
// argument is read.
TEST(PrintfRunTest, AConversionItDoesNotTakeStandsMarkedWithTheRestOfTheFormat) {
  const std::string program = "int printf(char *format, ...);\n"
                              "int r_printed; /* expect 70 */\n"
                              "/* prints \"[x=<%f?> and %d]\\n\" */\n"
                              "/* prints \"[<%ld?> %s]\\n\" */\n"
                              "/* prints \"[<%5d?>|%-08.3f]\\n\" */\n"
                              "/* prints \"[7 <%X?>]\\n\" */\n"
                              "/* prints \"[<%e?>]\\n\" */\n"
                              "/* prints \"[<%5?>\" */\n"
                              "main()\n"
                              "{\n"
                              "  float x;\n"
                              "  x = 1.5;\n"
                              "  r_printed = printf(\"[x=%f and %d]\\n\", x, 3);\n"
                              "  r_printed += printf(\"[%ld %s]\\n\", 70000L, \"text\");\n"
                              "  r_printed += printf(\"[%5d|%-08.3f]\\n\", 42, x);\n"
                              "  r_printed += printf(\"[%d %X]\\n\", 7, 255);\n"
                              "  r_printed += printf(\"[%e]\\n\", x);\n"
                              "  r_printed += printf(\"[%5\");\n"
                              "}\n";
  for (const std::string &problem : testing::ProblemsOnBothProcessors(program))
    ADD_FAILURE() << problem;
}

} // namespace
} // namespace tsw::target
