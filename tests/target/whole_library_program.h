#pragma once

// A program that needs every routine generated code calls, so that a build
// of it pulls in every module of the target library.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "compcore/cc_gen/routine_contracts.h"
#include "target_fixture.h"

namespace tsw::target::testing {

// The bit intrinsics' routines are C functions (BIT, RES and SET are also
// mnemonics, which no #asm operand can name): the program calls three of
// them, whose module holds them all, with a bit number known only at run
// time (a constant one is done inline).
inline const std::set<std::string> kCFunctionRoutines = {"BIT", "RES", "SET", "IBIT", "IRES", "ISET", "EBIT", "ERES", "ESET"};

// main calls the C routines; an #asm table names every other routine by
// its label, a few to a line.
inline std::string ProgramNeedingEveryRoutine() {
  std::string source =
      "char flags;\nint bit;\nvoid main(void) {\n  BIT(&flags, bit);\n  RES(&flags, bit);\n  SET(&flags, bit);\n}\n";
  source += "#asm\nevery_routine::\n";
  int onLine = 0;
  for (const RoutineContract &contract : RoutineContracts()) {
    std::string label(contract.name);
    if (kCFunctionRoutines.contains(label))
      continue;
    std::replace(label.begin(), label.end(), '.', '_');
    source += (onLine == 0 ? "\tdw " : ",") + label;
    if (++onLine == 6) {
      source += "\n";
      onLine = 0;
    }
  }
  source += onLine ? "\n#endasm\n" : "#endasm\n";
  return source;
}

struct WholeLibraryBuild {
  ProcessOutcome compile;
  std::string program; // the program's path in the output directory, without its extension
};

// The program compiled for the processor ("z180" or "corvid") on a copy of
// the kernel (the compile writes beside the kernel it reads), into `dir`.
inline WholeLibraryBuild BuildWholeLibrary(const std::string &cpu, const tsw::testing::TempDir &dir) {
  namespace fs = std::filesystem;
  TswccBuildRequest request = OurBuildRequest();
  const fs::path kernel = fs::path(dir.path()) / "kernel" / fs::path(request.kernel).filename();
  fs::create_directories(kernel.parent_path());
  fs::copy_file(request.kernel, kernel);
  const std::string source = dir.Write("every.c", ProgramNeedingEveryRoutine());
  const fs::path out = fs::path(dir.path()) / "out";
  fs::create_directories(out);
  WholeLibraryBuild build;
  build.compile = RunProcess(
      {request.tswcc, "-cpu", cpu, "-lib", request.libDir, "-bios", kernel.string(), "-o", out.string(), source},
      std::chrono::seconds(60), dir.path());
  build.program = (out / "every").string();
  return build;
}

} // namespace tsw::target::testing
