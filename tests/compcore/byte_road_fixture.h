/*
 * Test fixtures for the compiler's byte road. RecordingWriter keeps a copy of each run the caches
 * write out and still passes it to the ROM listing writer. RecordingOutputTarget stands in for a
 * board: it keeps memory in a vector and logs its reads, writes, block writes, TCP program bytes,
 * kernel pulses and synchronizations. ByteRoadTest resets the compiler and the byte road, feeds
 * statements from a line table, installs the recording writer and gives each test a temporary
 * directory of its own. Its helpers make a directive line current, parse an origin through the
 * real parser and emit bytes into a cache.
 */
#pragma once

#include "compcore/cc_finish_output/cache_objects.h"
#include "compcore/cc_gen/addr_directory.h"
#include "compcore/cc_gen/code_output.h"
#include "compcore/cc_gen/code_state.h"
#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_gen/output_target.h"
#include "compcore/cc_go/cc_byte_road.h"
#include "compcore/cc_go/compile.h"
#include "compcore/cc_in/cc_directives.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_lines.h"
#include "compcore/cc_in/cc_macro.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_rom/brk_table.h"
#include "compcore/cc_rom/rom_listing.h"
#include "compcore/reported_diagnostics.h"
#include "foundation/xerr.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace tsw::testing {

// One recorded write: the 24-bit address where it starts, and a copy of its bytes.
struct Run {
  ADDR24 address;
  std::vector<uint8_t> bytes;
};

// Catches every run the caches write out, and keeps the product's writer
// behind it so the shadow still fills.
class RecordingWriter : public RunWriter {
public:
  // The bytes are copied, so the record does not depend on the caller's buffer after the call
  // returns.
  void WriteRun(uint16_t count, ADDR24 address, const uint8_t *bytes) override {
    runs.push_back({address, std::vector<uint8_t>(bytes, bytes + count)});
    WriteRomListingRecord(count, address, bytes);
  }
  // Reads go to ReadEmittedBytes and not to `runs`, so recording changes nothing that is read
  // back.
  bool ReadBack(ADDR24 address, uint16_t count, uint8_t *out) override { return ReadEmittedBytes(address, count, out); }
  std::vector<Run> runs;
};

// A board in memory that counts what is read from it.
class RecordingOutputTarget : public OutputTarget {
public:
  // The address becomes physical first, and each index is masked with kPhysicalMask, so a read
  // that runs past the top wraps round to 0. It always succeeds.
  bool ReadTargetMemory(uint32_t count, ADDR24 address, uint8_t *buffer) override {
    ++reads;
    uint32_t at = Addr24ToPhysical(address);
    for (uint32_t i = 0; i < count; ++i)
      buffer[i] = memory[(at + i) & kPhysicalMask];
    readAddresses.push_back(at);
    return true;
  }
  // Memory is indexed by the physical address, as in reads, but the log keeps the 24-bit address
  // the caller gave.
  void WriteTargetMemory(uint32_t count, ADDR24 address, const uint8_t *bytes) override {
    uint32_t at = Addr24ToPhysical(address);
    for (uint32_t i = 0; i < count; ++i)
      memory[(at + i) & kPhysicalMask] = bytes[i];
    writes.push_back({address, std::vector<uint8_t>(bytes, bytes + count)});
  }
  // Block writes and TCP program bytes are only logged: `memory` keeps its old bytes, so a later
  // ReadTargetMemory does not see them.
  void WriteTargetBlock(uint32_t count, ADDR24 address, const uint8_t *bytes) override {
    blocks.push_back({address, std::vector<uint8_t>(bytes, bytes + count)});
  }
  void WriteProgramBytesTcp(uint16_t count, ADDR24 address, const uint8_t *bytes) override {
    tcp.push_back({address, std::vector<uint8_t>(bytes, bytes + count)});
  }
  bool FullDuplex() override { return fullDuplex; }
  bool UseTcp() override { return useTcp; }
  void PulseKernelFlag(uint16_t which) override { pulses.push_back(which); }
  void SynchronizeDebugKernel() override { ++synchronized; }

  // kPhysicalMask + 1 bytes, so every masked index is within range.
  std::vector<uint8_t> memory = std::vector<uint8_t>(kPhysicalMask + 1, 0);
  std::vector<Run> writes, blocks, tcp;
  std::vector<uint32_t> readAddresses;
  std::vector<uint16_t> pulses;
  int reads = 0;
  int synchronized = 0;
  bool fullDuplex = true;
  bool useTcp = false;
};

class ByteRoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetCompiler();
    // Statements read from a table of lines can always be read again.
    BeginLineTableSource({"statement;", "statement;"});
    reported.Install();
    ExtWindowStart = kDefaultExtWindowStart;
    SourceLanguageMode = kLangC;
    ResetByteRoadForCompile(true);
    SetRunWriter(&writer);
    // The process id and the test's name keep each test's directory apart from those of other
    // tests and runs; TearDown removes it.
    dir = std::filesystem::temp_directory_path() / ("tsw_byte_road_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    reported.stackDepth.ExpectNoneMet();
    ResetCompiler();
    // These globals are put back to their defaults, since a test may change them.
    ExtWindowStart = kDefaultExtWindowStart;
    SegmentBase = kDefaultSegmentBase;
    std::filesystem::remove_all(dir);
  }

  // A fatal report ends the compile: later ones are dropped until the next.
  void NextCompile() {
    ResetSourceInputModule();
    SourceLanguageMode = kLangC;
    reported.Clear();
  }
  // Makes `text` the current directive line, cursor at its start.
  static void Line(const std::string &text) {
    // Both vectors hold one entry per character plus one past the end, every entry 1.
    InstallLogicalLine({text, std::vector<uint16_t>(text.size() + 1, 1), std::vector<uint16_t>(text.size() + 1, 1)}, 0);
  }
  // Defines an origin through the real parser.
  OriginDirective *Origin(const std::string &text, EmitCache *cache, int32_t kind = 1) {
    Line(text);
    ParseOriginDirective(kind, cache);
    // The name is the text up to the first space, or the whole text if there is none. The result
    // is nullptr when no origin by that name was defined.
    int index = FindOrigin(text.substr(0, text.find(' ')));
    return index < 0 ? nullptr : OriginTable()[size_t(index)].get();
  }
  static void Emit(EmitCache &cache, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
      cache.EmitByte(b);
  }
  static void EmitCount(EmitCache &cache, int n, uint8_t value = 0) {
    for (int i = 0; i < n; ++i)
      cache.EmitByte(value);
  }
  static std::string ReadText(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Only builds the path; the file is there only once a test writes it.
  std::string Program() const { return (dir / "prog.c").string(); }

  ReportedDiagnostics reported;
  RecordingWriter writer;
  std::filesystem::path dir;
};

} // namespace tsw::testing
