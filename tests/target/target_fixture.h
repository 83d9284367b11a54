#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runner/process.h"
#include "runner/tswcc_build.h"
#include "support/tempdir.h"

namespace tsw::target::testing {

inline const std::string kSdccStartup = TSW_SDCC_STARTUP;
inline const std::string kProgramsDir = TSW_TARGET_PROGRAMS;

// The checks the environment asks for (ChecksConfigOfEnvironment).
inline std::string ChecksConfigOfEnvironment() {
  const std::optional<std::string> config = tsw::target::ChecksConfigOfEnvironment();
  if (!config)
    ADD_FAILURE() << "TSW_RUNTIME_CHECKS is \"" << std::getenv("TSW_RUNTIME_CHECKS") << "\": on or off";
  return config.value_or("");
}

// A build by our compiler on the simulator kernel and the Z180 library; the
// caller fills in the source and the output directory.
inline TswccBuildRequest OurBuildRequest() {
  const std::string library = TSW_Z180_LIBRARY;
  TswccBuildRequest request;
  request.tswcc = TSW_TSWCC;
  request.libDir = library + "/LIB.DIR";
  request.kernel = library + "/SIMBIOS.C";
  request.config = ChecksConfigOfEnvironment();
  return request;
}

// The same with the checks given, whatever the environment asks.
inline TswccBuildRequest OurBuildRequest(RuntimeChecks checks) {
  TswccBuildRequest request = OurBuildRequest();
  request.config = ChecksConfig(checks);
  return request;
}

// A copy of the Z180 library in DIR/lib, for builds that put their own
// settings beside it. Other test processes compile from the same folder and
// rewrite its index caches meanwhile: a file gone by the time it is copied
// (a cache being replaced) is one the compile makes again.
inline std::filesystem::path CopyLibraryInto(const tsw::testing::TempDir &dir) {
  namespace fs = std::filesystem;
  const fs::path library = fs::path(dir.path()) / "lib";
  fs::create_directories(library);
  for (const auto &entry : fs::directory_iterator(TSW_Z180_LIBRARY)) {
    std::error_code error;
    if (entry.is_regular_file(error) && !fs::copy_file(entry.path(), library / entry.path().filename(), error)) {
      EXPECT_FALSE(fs::exists(entry.path())) << entry.path() << ": " << error.message();
    }
  }
  return library;
}

// Assembles and links a few lines of Z180 assembly (".hd64" admits the
// Z180's own instructions) at address 0 into an
// Intel HEX image, for runs whose exact instructions matter.
inline std::string AssembleImage(const tsw::testing::TempDir &dir, const std::string &name, const std::string &body) {
  std::string source = dir.Write(name + ".s", "\t.hd64\n\t.area _HEADER (ABS)\n\t.org 0\n" + body);
  std::string object = dir / (name + ".rel");
  std::string image = dir / (name + ".ihx");
  ProcessOutcome assembled = RunProcess({"sdasz80", "-g", "-o", object, source}, std::chrono::seconds(30));
  EXPECT_EQ(assembled.exitCode, 0) << "sdasz80 " << DescribeEnd(assembled) << "\n" << assembled.output;
  ProcessOutcome linked = RunProcess({"sdldz80", "-i", image, object}, std::chrono::seconds(30));
  EXPECT_EQ(linked.exitCode, 0) << "sdldz80 " << DescribeEnd(linked) << "\n" << linked.output;
  return image;
}

// The C programs of a folder, by name, sorted.
inline std::vector<std::string> ListProgramsIn(const std::filesystem::path &folder) {
  std::vector<std::string> programs;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".c")
      programs.push_back(entry.path().stem().string());
  std::sort(programs.begin(), programs.end());
  return programs;
}

// The programs of the differential table.
inline std::vector<std::string> ListPrograms() { return ListProgramsIn(kProgramsDir); }

// The dialect's own programs, beside the table.
inline const std::filesystem::path kDialectDir = std::filesystem::path(kProgramsDir).parent_path() / "dialect";

// The library configuration the dialect programs are built with. The
// simulator has 64 KiB and no MMU: every logical address is the physical
// one. With RAM from page 2 to 10000 the extended-memory code and data
// begin on window page 0, at physical E000, so code in extended memory runs
// where its bytes were loaded and the kernel's bank switch, which selects
// page 0, changes nothing the simulator could not show.
constexpr const char *kRamInTheLow64k = "rams  = 2\nrame  = 10\n";

inline std::string ProgramTestName(const ::testing::TestParamInfo<std::string> &info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// A program of a table built with the run-time checks all on or all off.
struct ChecksCase {
  std::string program;
  RuntimeChecks checks;
};

// Each of the programs with the checks on, and again with them off.
inline std::vector<ChecksCase> WithChecksOnAndOff(std::initializer_list<const char *> programs) {
  std::vector<ChecksCase> cases;
  for (const char *program : programs)
    for (RuntimeChecks checks : {RuntimeChecks::kOn, RuntimeChecks::kOff})
      cases.push_back({program, checks});
  return cases;
}

inline std::string ChecksCaseName(const ::testing::TestParamInfo<ChecksCase> &info) {
  return info.param.program + ChecksName(info.param.checks);
}

// The programs a list file of the table names (one a line, '#' starting a
// comment): those our compiler does not handle yet.
inline std::set<std::string> PendingPrograms(const std::string &listFile) {
  std::set<std::string> pending;
  std::ifstream in(kProgramsDir + "/" + listFile);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line.substr(0, line.find('#')));
    if (std::string name; fields >> name)
      pending.insert(name);
  }
  return pending;
}

} // namespace tsw::target::testing
