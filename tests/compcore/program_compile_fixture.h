#pragma once

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_go/compile.h"
#include "compcore/cc_go/compile_driver.h"
#include "compcore/cc_go/compile_request.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/compiler_fixture.h"
#include "compcore/fixture_runtime.h"
#include "compcore/cc_rom/map_file.h"
#include "compcore/cc_rom/shadow_image.h"
#include "compcore/product_shell.h"
#include "support/tempdir.h"
#include "target/runner/symbols.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// A whole program compiled through CompileFile by the compiler the product
// assembles: a directory of its own with a library directory holding one
// default header, of stand-ins for the run-time routines unless the test
// names another, and only the shell and its message output faked.
namespace tsw::testing {

// A default header for programs that call nothing from a library.
inline constexpr const char *kDeclaresNothing = "/*** BeginHeader */\n/*** EndHeader */\n";
// Makes a test's text a kernel, which must define the symbols a program's
// start-up code needs of it. Equates place no byte, so that the kernel's
// layout stays the test's own.
inline constexpr const char *kKernelMark =
    "#asm\n_startup:: equ 0100h\nexit:: equ 0100h\n_exit2:: equ 0100h\nAUX_STACK_PTR:: equ 0102h\n"
    "AUX_STACK_LIMIT:: equ 0104h\nSTACK_LIMIT:: equ 0106h\nRST28SWT:: equ 0108h\nRST28SWT_OFF:: equ 010Ah\n#endasm\n";

// Stand-ins for what a program with a costatement, slice or single-user
// cofunction starts through: premain, which runs the global
// initialisation, and the routine that sets the tasks' buffers up from
// the table behind its call there. Put behind a program's own code, they
// leave its addresses as they were.
inline constexpr const char *kTaskStartupRoutines = "\n#asm\npremain::\n ret\nfuncblk_init::\n ret\n#endasm\n";

class ProgramCompileTest : public CompilerFixture {
protected:
  void SetUp() override {
    CompilerFixture::SetUp();
    dir.Write("LIB.DIR", libraryDirectory);
    dir.Write("LIB/DEFAULT.H", defaultHeader);
    CompilerBoundaries boundaries;
    boundaries.directiveShell = directiveShell;
    Assemble(boundaries);
  }
  // A fresh compiler around this program's shell and message output, with
  // whichever other boundaries `boundaries` fakes.
  void Assemble(CompilerBoundaries boundaries = {}) {
    messages = RecordedMessages();
    boundaries.shell = &shell;
    AssembleCompiler(boundaries);
    ClearErrorList();
  }
  // Compiles `program` as PROG.C; the error list holds this compile's
  // records only.
  uint16_t Compile(const std::string &program, uint16_t mode = kCompileModeFiles) {
    ClearErrorList();
    shell.compilePath = dir.Write("PROG.C", program);
    return CompileFile(mode);
  }

  // The numbers of the messages the last compile recorded, in the error
  // list's order.
  static std::vector<unsigned> Messages() {
    std::vector<unsigned> numbers;
    for (const std::string &record : Records()) {
      const size_t open = record.rfind('[');
      if (open != std::string::npos)
        numbers.push_back(unsigned(std::stoul(record.substr(open + 1))));
    }
    return numbers;
  }
  // Where the last compile placed a global label (a routine it linked from
  // the library, a function, an assembler label); 0 when it placed none.
  static uint16_t LabelAddress(const char *name) {
    const BRFixupRec *label = FindGlobalLabel(name);
    return label && label->defined ? Addr24FromLong(label->value).logical : 0;
  }
  // A function the last compile emitted: its code from its entry (past the
  // data of statics it declared, which stands before the entry) to its end,
  // both as the compile reported them to the map: the map file a
  // successful compile wrote, or what a failed one had gathered for it.
  struct EmittedFunction {
    ADDR24 entry;
    std::vector<uint8_t> code;
  };
  EmittedFunction FunctionCode(std::string_view name) const {
    std::ostringstream map;
    WriteMapText(map);
    map << dir.Read("PROG.map");
    for (const target::MapFunction &row : target::ReadMapFunctions(map.str())) {
      if (row.name != name || row.size == 0)
        continue;
      const BRFixupRec *label = FindGlobalLabel(std::string(name));
      const ADDR24 entry = label && label->defined ? Addr24FromLong(label->value) : MakeAddr24(0, uint16_t(row.address));
      // A function in extended memory is called through a root stub its
      // label names; its code is not read here.
      if (entry.logical < row.address || entry.logical >= row.address + row.size) {
        ADD_FAILURE() << name << "'s entry " << entry.logical << " lies outside its code: not in root memory?";
        return {};
      }
      EmittedFunction function{entry, std::vector<uint8_t>(row.address + row.size - entry.logical)};
      EXPECT_TRUE(ReadEmittedBytes(entry, uint32_t(function.code.size()), function.code.data())) << name;
      return function;
    }
    ADD_FAILURE() << "no function " << name << " in the map";
    return {};
  }

  // The address column of the last compile's map row of `name`: a root
  // address is four hexadecimal digits, one in the window also names its
  // segment ("10:e000").
  std::string MapAddress(const std::string &name) const {
    std::istringstream in(dir.Read("PROG.map"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string address, size, symbol;
      if (fields >> address >> size >> symbol && symbol == name)
        return address;
    }
    return "not in the map";
  }

  // The library directory and its default header, set before SetUp.
  std::string libraryDirectory = "LIB\\DEFAULT.H\n";
  std::string defaultHeader = FixtureRuntimeLibrary();
  // The IDE's settings the directives read; null: none.
  DirectiveShell *directiveShell = nullptr;
  TempDir dir;
  ProgramShell shell{dir};
  RecordedMessages &messages = shell.messages;
};

} // namespace tsw::testing
