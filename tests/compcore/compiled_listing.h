#pragma once

#include "compcore/cc_stab/cc_stab.h"
#include "compcore/decode_check.h"
#include "compcore/program_compile_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

// Whole programs compiled by the assembled compiler and their functions
// decoded: listings name addresses by the labels and globals the compile
// placed, never by a fixed origin.
namespace tsw::testing {

// Program text before the functions that makes their code plain: in root
// memory, without debug code.
inline constexpr const char *kPlainCode = "#memmap root\n#nodebug\n";

class CompiledListingTest : public ProgramCompileTest {
protected:
  // Each program on a fresh compiler, as a fresh session would: a compile
  // keeps the origins its directives defined.
  uint16_t CompileAlone(const std::string &program) {
    TearDown();
    SetUp();
    return Compile(program);
  }

  // Where the last compile placed a label (a function, a linked routine)
  // or else a global.
  static uint16_t AddressOf(const std::string &name) {
    if (const uint16_t label = LabelAddress(name.c_str()))
      return label;
    const SymbolRecord *symbol = LookupSymbol(name.c_str(), false, SymbolTableId::kGlobal);
    return symbol ? Addr24FromLong(symbol->address).logical : 0;
  }
  // "%g" in a line stands for g's address, "%f+11" for f's address plus 11,
  // "%c_neg" for where the routine c_neg was linked.
  static std::vector<std::string> WithAddresses(std::vector<std::string> lines) {
    static const std::regex mark(R"(%([A-Za-z_][A-Za-z0-9_]*)(\+([0-9]+))?)");
    for (std::string &line : lines) {
      std::smatch m;
      if (std::regex_search(line, m, mark)) {
        const uint16_t at = uint16_t(AddressOf(m[1].str()) + (m[3].matched ? std::stoi(m[3].str()) : 0));
        line.replace(size_t(m.position(0)), size_t(m.length(0)), fmt::format("{:04X}", at));
      }
    }
    return lines;
  }
  // Whether the function `name` of the last compile decodes as `listing`,
  // its addresses marked as WithAddresses reads them.
  ::testing::AssertionResult FunctionDecodesAs(const char *name, const std::vector<std::string> &listing,
                                               TargetCpu cpu = TargetCpu::Z180) const {
    const EmittedFunction function = FunctionCode(name);
    return DecodesAs(cpu, function.code, WithAddresses(listing), {}, function.entry.logical);
  }
};

} // namespace tsw::testing
