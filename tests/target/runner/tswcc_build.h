#pragma once

#include <optional>
#include <string>

#include "runner/symbols.h"

namespace tsw::target {

struct TswccBuildRequest {
  std::string tswcc;     // our command-line compile driver
  std::string libDir;    // the library directory file (target/LIB.DIR)
  std::string kernel;    // the kernel source the program starts on (target/SIMBIOS.C)
  std::string source;    // one C file
  std::string outputDir; // existing directory for the images, maps and copies
  // Lines of a tsw.cfg both compiles read (the run-time checks, for one);
  // empty for the configuration of the library's folder, or the defaults.
  std::string config;
};

// The run-time checks of a build: the index, pointer and stack checks all
// on, or all off.
enum class RuntimeChecks { kOn, kOff };

const char *ChecksName(RuntimeChecks checks);
// The lines of tsw.cfg that ask for them.
std::string ChecksConfig(RuntimeChecks checks);
// The lines for the checks the environment's TSW_RUNTIME_CHECKS ("on" or
// "off") asks of every build, for the soak runs; empty when it is unset,
// for the configuration's defaults (index and pointer checks on, stack
// checks off). Another value is refused: nullopt.
std::optional<std::string> ChecksConfigOfEnvironment();

struct TswccBuild {
  bool ok = false;
  std::string log;      // the diagnostics of both compiles
  std::string hexImage; // kernel and program in one image for the simulator
  SymbolTable symbols;  // read from the program's map file
};

// Compiles the kernel alone to its image, then the program on that kernel,
// both with our compiler, and lays the two images into one: the kernel's
// bytes up to its end, the program's from there on, as a board holds its
// BIOS in flash below the program.
// `cpu` is the processor as tswcc's -cpu names it ("corvid"); empty for its
// default, the Z180. A `config` is written to the output directory, where
// the compiles run: the compile reads the configuration of the library's
// folder before that of its current directory, so a library folder with a
// tsw.cfg of its own fails the build, and so does a compile that warns that
// the stack depth after an expression is not the expected one (its code is
// wrong).
TswccBuild BuildWithTswcc(const TswccBuildRequest &request, const std::string &cpu = {});

} // namespace tsw::target
