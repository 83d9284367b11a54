#include "compcore/cc_in/cc_directive_targets.h"
#include "compcore/common/cc_session.h"
#include "compcore/program_compile_fixture.h"
#include "foundation/msgnumbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the IDE's settings and modes make of a compile, read by the
// compiler the product assembles from the IDE's side of the directives.
namespace tsw::testing {
namespace {

class IdeModes : public DirectiveShell {
public:
  bool StorageClassWarning() override { return storageClassWarning; }
  bool storageClassWarning = false;
};

class IdeModesCompile : public ProgramCompileTest {
protected:
  IdeModesCompile() { directiveShell = &modes; }
  IdeModes modes;
};

// A library module whose function declares a local without a class word.
constexpr const char *kTallyModule = "/*** beginheader tally */\nint tally(int n);\n/*** endheader */\n"
                                     "int tally(int n) {\n  int sum;\n  static int all;\n  sum = n + n;\n"
                                     "  return sum;\n}\n";
// A kernel whose function does the same; it brings its own frame routines.
constexpr const char *kKernel = "#asm\nsspixffn_::\nrspixffn_::\nsspixff_::\nrspixff_::\n  ret\n#endasm\n"
                                "root void kernel_init(void) {\n  int k;\n  k = 1;\n}\n";

// The warning falls on the library module's local and the BIOS's, never on
// the program's own, and only while the IDE asks for it.
TEST_F(IdeModesCompile, LocalsWithoutAClassWordInTheBiosOrALibraryWarnWhenTheIdeAsks) {
  defaultHeader += kTallyModule;
  dir.Write("LIB/DEFAULT.H", defaultHeader);
  struct Case {
    bool setting, bios;
    std::vector<unsigned> messages;
  };
  const Case cases[] = {
      {true, false, {kMsgLocalWithoutClass}},
      {false, false, {}},
      {true, true, {kMsgLocalWithoutClass}},
      {false, true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "setting " << c.setting << ", BIOS " << c.bios);
    modes.storageClassWarning = c.setting;
    BiosCompileFlag() = c.bios;
    const uint16_t status =
        Compile(c.bios ? kKernel + std::string(kKernelMark) : "main() {\n  int mine;\n  mine = tally(2);\n}\n");
    BiosCompileFlag() = false;
    EXPECT_EQ(status & kCompileFailedBit, 0) << ::testing::PrintToString(Records());
    EXPECT_EQ(Messages(), c.messages) << ::testing::PrintToString(Records());
    if (!c.messages.empty() && !c.bios) {
      EXPECT_NE(Records().front().find("DEFAULT.H"), std::string::npos) << Records().front();
    }
  }
}

} // namespace
} // namespace tsw::testing
