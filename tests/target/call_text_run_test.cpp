// What the text of a call holds, run as users write it: a bracket inside a
// string or character literal that is a call's or a macro's argument is no
// bracket of the program, and a function-like macro's "(" may follow the
// name after empty lines. Each program is built by our compiler on the
// kernel and run on both processors (the Z180 on the simulator, the Corvid
// on the concrete machine); what it printed is read from the kernel's stdio
// buffer, where the link takes it from, and held to what C prints.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "compcore/link/kernelvars.h"
#include "concrete_machine.h"
#include "corvid_results.h"
#include "runner/intel_hex.h"
#include "runner/oracle_tool.h"
#include "runner/simulator.h"
#include "runner/tswcc_build.h"
#include "support/tempdir.h"
#include "target_fixture.h"

namespace tsw::target {
namespace {

using tsw::testing::TempDir;

// The stdio buffer: a count word, a pad word, then the text; putchar hands
// it over at the 250th character.
constexpr uint16_t kStdioTextOffset = 4;
constexpr uint16_t kStdioTextLimit = 250;

// The buffer's address, through the kernel's directory in the image.
uint16_t StdioBufferOf(const ImageBytes &image) {
  auto byte = [&image](uint16_t address) {
    const auto found = image.find(address);
    return found == image.end() ? uint8_t(0) : found->second;
  };
  KernelMemoryReader reader;
  reader.byte = byte;
  reader.word = [byte](uint16_t address) { return uint16_t(byte(address) | byte(uint16_t(address + 1)) << 8); };
  return KernelVariablesFromDirectory(reader).stdioBuffer;
}

std::string TextOf(uint16_t buffer, uint16_t count, const std::function<uint8_t(uint16_t)> &byte) {
  std::string text;
  for (uint16_t i = 0; i < count && i < kStdioTextLimit; ++i)
    text.push_back(char(byte(uint16_t(buffer + kStdioTextOffset + i))));
  return text;
}

// What the program printed, built for `cpu` and run to its end; nullopt
// (with the failure added) when it does not build or end.
std::optional<std::string> Printed(const std::string &program, const std::string &cpu) {
  TempDir dir;
  TswccBuildRequest request = testing::OurBuildRequest();
  request.outputDir = dir.path();
  request.source = dir.Write("prog.c", program);
  const TswccBuild build = BuildWithTswcc(request, cpu);
  std::optional<ImageBytes> image;
  if (build.ok)
    image = ReadIntelHex(ReadWholeText(build.hexImage));
  if (!image) {
    ADD_FAILURE() << cpu << ": the build failed:\n" << build.log;
    return std::nullopt;
  }
  const uint16_t buffer = StdioBufferOf(*image);
  if (cpu == "corvid") {
    testing::ConcreteMachine machine(TargetCpu::Corvid, *image);
    const testing::RunEnd end = machine.Run({}, testing::kCorvidProgramStepLimit);
    if (end.kind != testing::RunEnd::Kind::kLoopsOnItself) {
      ADD_FAILURE() << cpu << ": the run does not reach the exit loop: " << end.problem;
      return std::nullopt;
    }
    return TextOf(buffer, machine.Word(buffer), [&machine](uint16_t a) { return machine.Byte(a); });
  }
  SimulatorRequest run;
  run.hexImage = build.hexImage;
  run.dumps.push_back({buffer, kStdioTextOffset + kStdioTextLimit});
  const SimulatorRun result = RunOnSimulator(run);
  const auto count = result.Read(buffer, 2);
  if (result.stop != SimStop::Halted || !count) {
    ADD_FAILURE() << cpu << ": the run does not halt:\n" << result.log;
    return std::nullopt;
  }
  return TextOf(buffer, uint16_t((*count)[0] | (*count)[1] << 8),
                [&result](uint16_t a) { return result.Read(a, 1).value_or(std::vector<uint8_t>{0})[0]; });
}

void ExpectPrinted(const std::string &program, const std::string &expected) {
  for (const std::string cpu : {"z180", "corvid"}) {
    const std::optional<std::string> printed = Printed(program, cpu);
    if (printed) {
      EXPECT_EQ(*printed, expected) << cpu << ":\n" << program;
    }
  }
}

TEST(CallTextRunTest, ABracketInALiteralArgumentIsPrintedNotCounted) {
  const std::string program = "#define LEN(s) (sizeof(s) - 1)\n"
                              "#define SHOW(s) printf(\"%s\", s)\n"
                              "int put(int n) { return n; }\n"
                              "main()\n"
                              "{\n"
                              "  printf(\"a)\");\n"
                              "  putchar('(');\n"
                              "  printf(\"%d\", put(sizeof(\"]\")));\n"
                              "  printf(\"%d\", LEN(\")\"));\n"
                              "  SHOW(\"[{\");\n"
                              "  printf(\"%c%c\", ')', '\\'');\n"
                              "  printf(\"\\\")(\\\\\");\n"
                              "  printf(\"%d\", put(LEN(\"((\") +\n"
                              "                 put(')')));\n"
                              "  printf(\"%s\\n\", \"}\");\n"
                              "}\n";
  // LEN("((") + ')' is 2 + 41.
  ExpectPrinted(program, "a)(21[{)'\")(\\43}\n");
}

TEST(CallTextRunTest, AMacrosParenthesisMayFollowAfterEmptyLines) {
  // The function is defined before the macro, which then hides it wherever
  // its name is followed by "(", however many empty lines come between.
  const std::string program = "int twice(int n) { return n * 2; }\n"
                              "#define twice(n) ((n) * 20)\n"
                              "main()\n"
                              "{\n"
                              "  int b, c;\n"
                              "  int (*p)();\n"
                              "  b = twice\n"
                              "\n"
                              "  (5);\n"
                              "  c = twice\n"
                              "     /* none */\n"
                              "   \n"
                              "\n"
                              "  (1);\n"
                              "  p = twice\n"
                              "\n"
                              "  ;\n"
                              "  printf(\"%d %d %d\\n\", b, c, p(3));\n"
                              "}\n";
  ExpectPrinted(program, "100 20 6\n");
}

} // namespace
} // namespace tsw::target
