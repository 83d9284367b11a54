#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compcore/cc_go/cc_go.h"
#include "compcore/link/targetinfo.h"
#include "gui/compile/driver_link.h"
#include "gui/dialogs/compiler_options_dialog.h"
#include "gui/ide_fixture.h"
#include "gui/panes/message_window.h"
#include "gui/shell/child_frames.h"
#include "gui/shell/commands.h"
#include "gui/shell/main_window.h"
#include "gui/shell/shell_state.h"
#include "gui/shell/status_bar.h"
#include "platform/readfile.h"
#include "support/first_program.h"

// The IDE's settings, as its settings file holds them, reach the compile
// that the IDE's own command runs: what the compile made of them shows in
// the message window and the image files.
namespace tsw {
namespace {

using testing::CompileWithoutABoard;
using testing::ConfirmNextDialog;
using testing::Ide;

// The help's first program, saying as warnings what the compile defined.
const std::string kSayingFirstProgram = std::string("#if NO_BIOS == 0\n#warnt \"NO_BIOS is 0\"\n#endif\n"
                                                    "#if DEBUG_RST == 0\n#warnt \"DEBUG_RST is 0\"\n#endif\n"
                                                    "#ifdef _FLASH_\n#warnt \"in flash\"\n#endif\n"
                                                    "#ifdef _RAM_\n#warnt \"in RAM\"\n#endif\n") +
                                        testing::kHelpsFirstProgram;
// A program that prints through the shipped library.
constexpr const char *kPrintingProgram = "main()\n"
                                         "{\n"
                                         "  int i;\n"
                                         "  for (i = 0; i < 3; i++)\n"
                                         "    printf(\"i=%d\\n\", i);\n"
                                         "}\n";

class IdeSettings : public Ide {
protected:
  // The settings file the next start of the IDE reads.
  void WriteSettings(const std::string &text) {
    std::filesystem::create_directories(home.Base());
    std::ofstream(home.Base() + "/7.06P.ini") << text;
  }
  static std::vector<std::string> MessageRows(tswApp &app) {
    std::vector<std::string> rows;
    auto *frame = dynamic_cast<cFrame *>(app.MainClient()->MessageFrame());
    if (auto *pane = frame ? dynamic_cast<cTextMessage *>(frame->Pane()) : nullptr)
      for (uint16_t i = 0; i < pane->Ring().UsedRows(); ++i)
        rows.emplace_back(pane->Ring().GetLine(i));
    return rows;
  }
  // What the status bar says of the last compile.
  static std::string CompileReport() {
    const StatusBarModel &bar = Shell().statusBar->Model();
    return bar.OverlayText().empty() ? bar.Text(StatusField::Message) : bar.OverlayText();
  }
  // The warnings the message window lists, by their texts.
  static std::vector<std::string> Warnings(tswApp &app) {
    std::vector<std::string> said;
    constexpr std::string_view kWarning = "WARNING: ";
    for (const std::string &row : MessageRows(app))
      if (const size_t at = row.find(kWarning); at != std::string::npos)
        said.push_back(row.substr(at + kWarning.size()));
    return said;
  }
  // The code bytes the status bar's report counts.
  static unsigned CodeBytes() {
    const std::string report = CompileReport();
    const size_t at = report.find("Code ");
    return at == std::string::npos ? 0 : unsigned(std::stoul(report.substr(at + 5)));
  }
  // The shipped libraries and their directory file copied beside the
  // sources, the copy named by the settings; the copy's folder.
  std::string UseCopiedLibrary() {
    namespace fs = std::filesystem;
    const std::string library = sources / "lib";
    fs::create_directory(library);
    for (const fs::directory_entry &file : fs::directory_iterator(std::string(TSW_SOURCE_DIR) + "/target")) {
      const std::string extension = file.path().extension().string();
      if (extension == ".LIB" || extension == ".H" || extension == ".DIR")
        fs::copy_file(file.path(), library + "/" + file.path().filename().string());
    }
    WriteSettings("[Tessel C]\nUserLibEnabled=1\n[Corvid Specific File Locations]\nUserLibDir=" + library +
                  "/LIB.DIR\n");
    return library;
  }
  static size_t RowsWith(const std::vector<std::string> &rows, const std::string &a, const std::string &b) {
    return size_t(std::ranges::count_if(
        rows, [&](const std::string &row) { return row.find(a) != row.npos && row.find(b) != row.npos; }));
  }
};

// "Storage Class Warning" warns about the locals without a class word of
// the library modules the program links, never about the program's own.
TEST_F(IdeSettings, StorageClassWarningNamesTheLibrarysLocalsWithoutAClassWord) {
  const std::string program = sources.Write("print.c", kPrintingProgram);
  constexpr const char *kWarning = "local declaration without storage class";
  for (const char *setting : {"0", "1"}) {
    SCOPED_TRACE(setting);
    WriteSettings(std::string("[Tessel C Compiler]\nStorage Class Warning=") + setting + "\n");
    std::vector<std::string> rows;
    Run({program}, [&](tswApp &app) {
      CompileWithoutABoard(app);
      rows = MessageRows(app);
    });
    EXPECT_EQ(RowsWith(rows, kWarning, "print.c"), 0u) << ::testing::PrintToString(rows);
    if (*setting == '1')
      EXPECT_GT(RowsWith(rows, kWarning, "STDIO.LIB"), 0u) << ::testing::PrintToString(rows);
    else
      EXPECT_EQ(RowsWith(rows, kWarning, ""), 0u) << ::testing::PrintToString(rows);
  }
}

// The message window lists as many warnings as "Max Serious Warnings" and
// "Max Trivial Warnings" add up to (the settings file's, or the Compiler
// Options' warning total, which the dialog splits between them) and says
// when it left some out; the status bar counts every warning the compile
// found.
TEST_F(IdeSettings, TheWarningLimitsOfTheSettingsAndTheCompilerOptionsReachTheCompile) {
  std::string text;
  for (int n = 0; n < 30; ++n)
    text += "int g" + std::to_string(n) + " = " + std::to_string(n) + ";\n";
  const std::string program = sources.Write("globals.c", text + "main(){}\n");
  struct Compiled {
    std::string report;
    size_t listed;
    std::string last;
  };
  std::vector<Compiled> compiled;
  auto compile = [&](tswApp &app) {
    CompileWithoutABoard(app);
    const std::vector<std::string> rows = MessageRows(app);
    compiled.push_back({CompileReport(), Warnings(app).size(), rows.empty() ? std::string() : rows.back()});
  };
  Run({program}, [&](tswApp &app) {
    compile(app);
    for (const char *total : {"40", "2"}) {
      ConfirmNextDialog([total](QDialog &d) { dynamic_cast<QLineEdit *>(FindControl(d, 111))->setText(total); });
      ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCompilerOptions));
      compile(app);
    }
  });
  WriteSettings("[Tessel C Compiler]\nMax Serious Warnings=3\nMax Trivial Warnings=4\n");
  Run({program}, compile);
  const struct {
    const char *limits;
    size_t listed;
  } expected[] = {{"the defaults, 10 and 10", 20}, {"a total of 40", 30}, {"a total of 2", 2}, {"3 and 4", 7}};
  ASSERT_EQ(compiled.size(), std::size(expected));
  for (size_t i = 0; i < compiled.size(); ++i) {
    SCOPED_TRACE(expected[i].limits);
    EXPECT_TRUE(compiled[i].report.starts_with("Compiled: 0 errors, 30 warnings.")) << compiled[i].report;
    EXPECT_EQ(compiled[i].listed, expected[i].listed);
    const std::string cut = "More than " + std::to_string(expected[i].listed) + " warnings: the rest are not shown.";
    EXPECT_EQ(compiled[i].last.find(cut) != std::string::npos, expected[i].listed < 30) << compiled[i].last;
  }
}

// The Compiler Options' array-index checking, size or speed and warning
// level reach the compile: the index check calls the library's bound
// check, which the map then lists; compiled for size the code is smaller;
// the warnings listed are all of them, the serious one or none. (Compiled
// for size, f calls the library where it computed inline: the library's
// code the program then links makes the whole larger.)
TEST_F(IdeSettings, TheCompilerOptionsChecksSizeAndWarningsReachTheCompile) {
  const std::string program =
      sources.Write("options.c", "#define TWICE 1\n#define TWICE 2\nint g = 5;\nint a[5];\nlong l;\n"
                                 "int f(int i) { int k; k = i * 3; a[i] = k; l = l * 10; return a[i]; }\n"
                                 "int add(int x, int y) { return x + y; }\n"
                                 "main()\n{\n  f(2);\n  add(1);\n}\n");
  // Index check box, warning radio button (all, none, serious), size or
  // speed radio button.
  constexpr uint32_t kIndex = 104, kWarnAll = 101, kWarnNone = 102, kWarnSerious = 103, kSize = 107, kSpeed = 108;
  struct Choice {
    const char *what;
    bool index;
    uint32_t warnings;
    uint32_t sizeOrSpeed;
  };
  const Choice choices[] = {
      {"index checks, every warning, speed", true, kWarnAll, kSpeed},
      {"no index checks, no warnings, size", false, kWarnNone, kSize},
      {"no index checks, serious warnings, speed", false, kWarnSerious, kSpeed},
  };
  struct Compiled {
    std::vector<std::string> warnings;
    bool boundCheck = false;
    unsigned code = 0; // of f, by the map
  };
  auto sizeOfF = [](const std::string &map) {
    std::smatch found;
    return std::regex_search(map, found, std::regex(R"(\n +[0-9a-f]{4} +(\d+) +f )")) ? unsigned(std::stoul(found[1]))
                                                                                      : 0u;
  };
  std::vector<Compiled> compiled;
  Run({program}, [&](tswApp &app) {
    for (const Choice &c : choices) {
      ConfirmNextDialog([&c](QDialog &d) {
        dynamic_cast<QCheckBox *>(FindControl(d, kIndex))->setChecked(c.index);
        dynamic_cast<QRadioButton *>(FindControl(d, c.warnings))->setChecked(true);
        dynamic_cast<QRadioButton *>(FindControl(d, c.sizeOrSpeed))->setChecked(true);
      });
      ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCompilerOptions));
      CompileWithoutABoard(app);
      const std::string map = sources.Read("options.map");
      compiled.push_back({Warnings(app), map.find(" abound_e ") != std::string::npos, sizeOfF(map)});
    }
  });
  ASSERT_EQ(compiled.size(), std::size(choices));
  using Said = std::vector<std::string>;
  const std::string tooFew = "too few arguments for this function";
  EXPECT_EQ(compiled[0].warnings,
            (Said{"macro redefined: the first definition stays", "initialized global is not const", tooFew}));
  EXPECT_TRUE(compiled[0].boundCheck);
  EXPECT_EQ(compiled[1].warnings, Said{});
  EXPECT_FALSE(compiled[1].boundCheck);
  EXPECT_EQ(compiled[2].warnings, Said{tooFew});
  EXPECT_FALSE(compiled[2].boundCheck);
  EXPECT_LT(compiled[1].code, compiled[2].code) << "compiled for size";
  EXPECT_LT(compiled[2].code, compiled[0].code) << "without the index check";
}

// Stack checking, which the configuration file sets (the Compiler Options
// have no control for it), reaches the compile on both processors: every
// function enters through a checked entry, which links the check's end,
// and the image is another.
TEST_F(IdeSettings, TheConfigurationsStackCheckingReachesTheCompile) {
  const std::string program =
      sources.Write("deep.c", "int f(int n)\n{\n  return f(n + 1) + 1;\n}\nmain()\n{\n  f(0);\n}\n");
  struct Compiled {
    std::string image;
    bool stackCheck = false;
  };
  std::vector<Compiled> unchecked, checked; // the Z180's, then the Corvid's
  Run({program}, [&](tswApp &app) {
    app.AppSettings().compiler.includeTimeStamp = 0;
    const CompilerOptionValues before = driver::CompilerOptions();
    for (bool corvid : {false, true}) {
      QAction *assume = app.MainFrame()->Action(cmd::kAssumeCorvid);
      if (assume->isChecked() != corvid)
        assume->trigger();
      for (uint16_t stack : {0, 1}) {
        CompilerOptionValues options = before;
        options.stack = stack;
        driver::SetCompilerOptions(options);
        CompileWithoutABoard(app);
        (stack ? checked : unchecked)
            .push_back({sources.Read("deep.bin"), sources.Read("deep.map").find(" stack_e ") != std::string::npos});
      }
    }
    driver::SetCompilerOptions(before);
  });
  ASSERT_EQ(checked.size(), 2u);
  ASSERT_EQ(unchecked.size(), 2u);
  for (size_t i = 0; i < checked.size(); ++i) {
    SCOPED_TRACE(i ? "Corvid" : "Z180");
    EXPECT_FALSE(unchecked[i].image.empty());
    EXPECT_NE(checked[i].image, unchecked[i].image);
    EXPECT_TRUE(checked[i].stackCheck);
    EXPECT_FALSE(unchecked[i].stackCheck);
  }
  EXPECT_NE(checked[0].image, checked[1].image) << "the Corvid compiled for";
}

// Compiled without a board as the IDE starts: NO_BIOS is "0" and programs
// run in flash, and the image starts with the shipped kernel's reset jump. With compile option A
// off the program runs without the debugger: DEBUG_RST is "0" and its
// statements carry no debug code. The memory mode of the settings file
// defines _RAM_ instead.
TEST_F(IdeSettings, TheIdesModesReachTheCompile) {
  const std::string program = sources.Write("first.c", kSayingFirstProgram);
  std::vector<std::string> withDebugger, withoutDebugger, inRam;
  unsigned debugCode = 0, plainCode = 0;
  std::string image;
  Run({program}, [&](tswApp &app) {
    CompileWithoutABoard(app);
    withDebugger = Warnings(app);
    debugCode = CodeBytes();
    image = sources.Read("first.bin");
    app.MainFrame()->Action(cmd::kOptionA)->trigger();
    CompileWithoutABoard(app);
    withoutDebugger = Warnings(app);
    plainCode = CodeBytes();
  });
  using Said = std::vector<std::string>;
  EXPECT_EQ(withDebugger, (Said{"NO_BIOS is 0", "in flash"}));
  EXPECT_EQ(withoutDebugger, (Said{"NO_BIOS is 0", "DEBUG_RST is 0", "in flash"}));
  EXPECT_LT(plainCode, debugCode) << "no debug code in the statements";
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(uint8_t(image[0]), 0xC3) << "the kernel's reset jump";

  WriteSettings("[Tessel C Personality]\nMode=1\n");
  Run({program}, [&](tswApp &app) {
    CompileWithoutABoard(app);
    inRam = Warnings(app);
  });
  EXPECT_EQ(inRam, (Said{"NO_BIOS is 0", "in RAM"}));
}

// The program compile's first #use is the library "DefaultH" names.
TEST_F(IdeSettings, TheDefaultHeaderIsTheOneTheSettingsName) {
  const std::string program = sources.Write("first.c", kSayingFirstProgram);
  WriteSettings("[Tessel C Personality]\nDefaultH=NOSUCH.H\n");
  std::vector<std::string> rows;
  Run({program}, [&](tswApp &app) {
    CompileWithoutABoard(app);
    rows = MessageRows(app);
  });
  EXPECT_EQ(RowsWith(rows, "NOSUCH.H", "not found in the library directory"), 1u) << ::testing::PrintToString(rows);
}

// A field of the board description: the board type's box is edited as the
// others are.
QLineEdit *BoardField(QDialog &dialog, uint32_t id) {
  QWidget *control = FindControl(dialog, id);
  if (auto *box = dynamic_cast<QComboBox *>(control))
    return box->lineEdit();
  return dynamic_cast<QLineEdit *>(control);
}

// Compile without a Board asks which board first: the offline BIOS
// compile's board macros are the chosen board's, and the next compile, also
// after a restart, offers that board again. Cancel compiles nothing.
TEST_F(IdeSettings, CompileWithoutABoardCompilesForTheBoardItsDialogDescribes) {
  const std::string program =
      sources.Write("board.c", "#if _BOARD_TYPE_ == 4660 && _CRYSTAL_SPEED_ == 29491200 && _FREQ_DIV_19200_ == 48\n"
                               "#if _RAM_SIZE_ == 128 && _FLASH_SIZE_ == 256\n"
                               "#warnt \"the board chosen\"\n"
                               "#endif\n#endif\n"
                               "main(){}\n");
  const std::vector<std::pair<uint32_t, QString>> chosen = {
      {101, "4660"}, {102, "29491200"}, {103, "512"}, {104, "1024"}};
  std::vector<std::string> said;
  Run({program}, [&](tswApp &app) {
    CompileWithoutABoard(app, [&](QDialog &d) {
      for (const auto &[id, text] : chosen)
        BoardField(d, id)->setText(text);
    });
    said = Warnings(app);
  });
  EXPECT_EQ(said, std::vector<std::string>{"the board chosen"});

  std::vector<QString> offered;
  bool compiled = true;
  Run({program}, [&](tswApp &app) {
    std::filesystem::remove(sources / "board.bin");
    testing::NextDialog cancel([&](QDialog &d) {
      for (const auto &[id, text] : chosen)
        offered.push_back(BoardField(d, id)->text());
    });
    app.MainFrame()->Action(cmd::kOfflineCompile)->trigger();
    compiled = std::filesystem::exists(sources / "board.bin");
  });
  EXPECT_EQ(offered, (std::vector<QString>{"4660", "29491200", "512", "1024"}));
  EXPECT_FALSE(compiled) << "cancelled";
}

// Board types have no names but the numbers the boards report: the board
// type field offers the last one chosen and the board connected last by its
// name, and the one picked is the compile's.
TEST_F(IdeSettings, CompileWithoutABoardOffersTheBoardConnectedLast) {
  const std::string program =
      sources.Write("board.c", "#if _BOARD_TYPE_ == 4660\n#warnt \"the board connected\"\n#endif\n"
                               "main(){}\n");
  std::vector<std::string> offered, said;
  uint16_t stored = 0;
  Run({program}, [&](tswApp &app) {
    // What the link learnt of the board it connected to last.
    CurrentTargetInfo.boardType = 4660;
    CompileWithoutABoard(app, [&](QDialog &d) {
      auto *type = dynamic_cast<QComboBox *>(FindControl(d, kBoardTypeId));
      ASSERT_NE(type, nullptr);
      for (int i = 0; i < type->count(); ++i)
        offered.push_back(type->itemText(i).toStdString());
      EXPECT_EQ(type->currentIndex(), 0) << "the last one chosen first";
      type->setCurrentIndex(1);
      EXPECT_GE(type->width(), type->sizeHint().width()) << "the board's name shows whole";
    });
    said = Warnings(app);
    stored = app.AppSettings().compiler.offlineBoard.boardType;
    CurrentTargetInfo = TargetInfo{};
  });
  EXPECT_EQ(offered, (std::vector<std::string>{"1", "4660: the board connected last"}));
  EXPECT_EQ(said, std::vector<std::string>{"the board connected"});
  EXPECT_EQ(stored, 4660);
}

// A library the library directory file lists that is a pipe or links to an
// endless device holds up neither the start (no wait, no memory flood) nor
// the compile, which names the library and the reason where it is used.
TEST_F(IdeSettings, ALibraryThatCannotBeReadIsNamedByTheCompileAndTheStartGoesOn) {
  namespace fs = std::filesystem;
  const std::string library = UseCopiedLibrary();
  const std::string program = sources.Write("print.c", kPrintingProgram);
  const std::string stdio = library + "/STDIO.LIB";
  for (const char *what : {"a pipe", "a link to an endless device"}) {
    SCOPED_TRACE(what);
    fs::remove(stdio);
    if (std::string(what) == "a pipe")
      ASSERT_EQ(::mkfifo(stdio.c_str(), 0644), 0);
    else
      fs::create_symlink("/dev/zero", stdio);
    bool started = false;
    std::vector<std::string> rows;
    Run({program}, [&](tswApp &app) {
      started = true;
      CompileWithoutABoard(app);
      rows = MessageRows(app);
    });
    EXPECT_TRUE(started);
    EXPECT_EQ(RowsWith(rows, "DEFAULT.H",
                       "cannot read " + stdio + " (line 9 of " + library + "/LIB.DIR): it is not a regular file"),
              1u)
        << ::testing::PrintToString(rows);
    EXPECT_FALSE(fs::exists(sources / "print.bin"));
  }
}

// A line of the library directory file that names a library that is not
// there is told in one box at the start, however many lines do, and listed
// at its line by every compile, though the kernel's compile that builds the
// index runs with its messages off. It is a warning: the program, which does
// not use the library, compiles.
TEST_F(IdeSettings, ALineThatNamesNoLibraryIsToldOnceAtTheStartAndListedByEachCompile) {
  namespace fs = std::filesystem;
  struct Case {
    const char *name;
    std::vector<std::string> missing; // appended to the directory file, from line 10 on
    std::string box;                  // "$" the copy's folder
  };
  constexpr const char *kNamesNoLibrary = "this line names a library that is not there: ";
  const Case cases[] = {
      {"one line",
       {"NOSUCH.LIB"},
       "The library directory file $/LIB.DIR, line 10, names no file: $/NOSUCH.LIB is not there."},
      {"two lines",
       {"NOSUCH.LIB", "GONE.LIB"},
       "The library directory file $/LIB.DIR names no file at 2 of its lines. The first of them, line 10, names "
       "$/NOSUCH.LIB, which is not there."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    notifier.boxes.clear();
    fs::remove_all(sources / "lib");
    const std::string library = UseCopiedLibrary();
    for (const std::string &line : c.missing)
      std::ofstream(library + "/LIB.DIR", std::ios::app) << line << "\n";
    const std::string program = sources.Write("print.c", kPrintingProgram);
    fs::remove(sources / "print.bin");
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> reports;
    std::vector<std::string> boxesAtStart;
    Run({program}, [&](tswApp &app) {
      boxesAtStart = BoxTexts();
      for (int compile = 0; compile < 2; ++compile) {
        CompileWithoutABoard(app);
        rows.push_back(MessageRows(app));
        reports.push_back(CompileReport());
      }
    });
    std::string box = c.box;
    for (size_t at; (at = box.find('$')) != std::string::npos;)
      box.replace(at, 1, library);
    EXPECT_EQ(boxesAtStart, std::vector<std::string>{box});
    EXPECT_EQ(BoxTexts(), boxesAtStart) << "a box at a compile";
    ASSERT_EQ(rows.size(), 2u);
    for (size_t compile = 0; compile < rows.size(); ++compile) {
      for (size_t i = 0; i < c.missing.size(); ++i) {
        const std::string row =
            std::to_string(10 + i) + ": LIB.DIR: WARNING: " + kNamesNoLibrary + library + "/" + c.missing[i];
        EXPECT_EQ(std::ranges::count(rows[compile], row), 1) << row << "\n" << ::testing::PrintToString(rows[compile]);
      }
      EXPECT_EQ(rows[compile].size(), c.missing.size()) << ::testing::PrintToString(rows[compile]);
      EXPECT_TRUE(reports[compile].starts_with("Compiled: 0 errors, " + std::to_string(c.missing.size()) + " warnings"))
          << reports[compile];
    }
    EXPECT_TRUE(fs::exists(sources / "print.bin"));
  }
}

// A kernel's warning opens the file it stands in to show it, and the
// compile of the program that follows the kernel's still compiles the
// program the user was in, not that file.
TEST_F(IdeSettings, TheProgramCompiledAfterAKernelThatWarnsIsTheUsersProgram) {
  namespace fs = std::filesystem;
  std::ifstream shipped(std::string(TSW_SOURCE_DIR) + "/target/SIMBIOS.C");
  const std::string kernel = sources.Write("MYBIOS.C", "#warns \"my kernel warns\"\n" +
                                                           std::string(std::istreambuf_iterator<char>(shipped), {}));
  WriteSettings("[Tessel C]\nUserBIOSEnabled=1\n[Corvid Specific File Locations]\nDefaultUSERBIOS=" + kernel + "\n");
  const std::string program = sources.Write("print.c", kPrintingProgram);
  std::string report;
  Run({program}, [&](tswApp &app) {
    CompileWithoutABoard(app);
    report = CompileReport();
  });
  EXPECT_TRUE(report.starts_with("Compiled: 0 errors")) << report;
  EXPECT_TRUE(fs::exists(sources / "print.bin"));
}

// An image an earlier compile left marked read-only is not written over:
// Compile without a Board fails, a box names the file and the reason, and
// no other output stays beside it to pass for the program.
TEST_F(IdeSettings, AnImageMarkedReadOnlyFailsTheCompileByName) {
  namespace fs = std::filesystem;
  const std::string program = sources.Write("print.c", kPrintingProgram);
  const std::string image = sources / "print.bin";
  std::string report;
  Run({program}, [&](tswApp &app) {
    CompileWithoutABoard(app);
    ASSERT_TRUE(fs::exists(image));
    fs::permissions(image, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    CompileWithoutABoard(app);
    report = CompileReport();
  });
  const std::vector<std::string> boxes = BoxTexts();
  EXPECT_EQ(std::ranges::count_if(boxes,
                                  [&](const std::string &box) {
                                    return box.find("Cannot write '" + image + "': the file is read-only.") !=
                                           std::string::npos;
                                  }),
            1)
      << ::testing::PrintToString(boxes);
  EXPECT_TRUE(report.starts_with("The compile failed")) << report;
  for (const char *output : {"print.hex", "print.map", "print.brk"})
    EXPECT_FALSE(fs::exists(sources / output)) << output;
  EXPECT_TRUE(fs::exists(image));
  fs::permissions(image, fs::perms::owner_write, fs::perm_options::add);
}

// After a good compile, Compile without a Board fails before the program's
// own pass: at tsw.cfg, at the kernel's error, at a library directory file
// that is gone. The compile says it failed, and none of the outputs of the
// compile before stays beside the program to pass for this one's.
TEST_F(IdeSettings, ACompileStoppedBeforeTheProgramLeavesNoOutputOfTheOneBefore) {
  namespace fs = std::filesystem;
  struct Case {
    const char *name;
    std::function<void(const std::string &library)> make;
  };
  const std::string config = home.CompilerConfigFile();
  const Case cases[] = {
      {"a tsw.cfg line refused", [&](const std::string &) { std::ofstream(config) << "index = yes\n"; }},
      {"an error in the kernel",
       [](const std::string &library) { std::ofstream(library + "/MYBIOS.C", std::ios::app) << "this is no C;\n"; }},
      {"the library directory file removed", [](const std::string &library) { fs::remove(library + "/LIB.DIR"); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(sources / "lib");
    std::ofstream(config, std::ios::trunc);
    const std::string library = UseCopiedLibrary();
    fs::copy_file(std::string(TSW_SOURCE_DIR) + "/target/SIMBIOS.C", library + "/MYBIOS.C");
    std::ofstream(home.Base() + "/7.06P.ini", std::ios::app)
        << "[Tessel C]\nUserBIOSEnabled=1\n[Corvid Specific File Locations]\nDefaultUSERBIOS=" << library
        << "/MYBIOS.C\n";
    const std::string program = sources.Write("print.c", kPrintingProgram);
    bool compiled = false;
    std::string report;
    Run({program}, [&](tswApp &app) {
      CompileWithoutABoard(app);
      compiled = fs::exists(sources / "print.bin");
      c.make(library);
      CompileWithoutABoard(app);
      report = CompileReport();
    });
    ASSERT_TRUE(compiled);
    EXPECT_TRUE(report.starts_with("The compile failed")) << report;
    for (const char *output : {"print.bin", "print.hex", "print.map", "print.brk"})
      EXPECT_FALSE(fs::exists(sources / output)) << output;
  }
}

// ---- tsw.cfg ------------------------------------------------------------------

// A program whose map shows the checks it was compiled with: the index
// check's routine, and the stack check's.
constexpr const char *kCheckedProgram = "int a[5];\n"
                                        "int f(int n)\n{\n  return n ? f(n - 1) : 0;\n}\n"
                                        "main()\n{\n  int i;\n  i = 2;\n  a[i] = f(3);\n}\n";
constexpr const char *kIndexCheck = " abound_e ";
constexpr const char *kStackCheck = " stack_e ";

class IdeCompilerConfig : public IdeSettings {
protected:
  void WriteConfig(const std::string &text) { std::ofstream(home.CompilerConfigFile(), std::ios::trunc) << text; }
  std::string ConfigText() const {
    std::ifstream file(home.CompilerConfigFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  // Compiles without a board; the map, or empty when the compile wrote none.
  std::string CompiledMap(tswApp &app) {
    std::filesystem::remove(sources / "checked.map");
    CompileWithoutABoard(app);
    return std::filesystem::exists(sources / "checked.map") ? sources.Read("checked.map") : std::string();
  }
  // The Compiler Options dialog with its index check box set, confirmed.
  static void ChooseIndexChecking(tswApp &app, bool on) {
    ConfirmNextDialog([on](QDialog &d) { dynamic_cast<QCheckBox *>(FindControl(d, 104))->setChecked(on); });
    ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCompilerOptions));
  }
  size_t BoxesWith(const std::string &a, const std::string &b) const {
    return size_t(std::ranges::count_if(notifier.boxes, [&](const auto &box) {
      return box.text.find(a) != std::string::npos && box.text.find(b) != std::string::npos;
    }));
  }
};

// The user edits tsw.cfg while the IDE runs: the next compile takes the
// edit, and the IDE's end leaves the file as the user wrote it.
TEST_F(IdeCompilerConfig, AnEditWhileTheIdeRunsReachesTheNextCompileAndOutlivesTheEnd) {
  const std::string program = sources.Write("checked.c", kCheckedProgram);
  WriteConfig("# the board on my desk\nstack = 0\n");
  std::vector<std::string> maps;
  Run({program}, [&](tswApp &app) {
    ASSERT_EQ(CompilerConfigPath(), home.CompilerConfigFile());
    maps.push_back(CompiledMap(app));
    WriteConfig("# the board on my desk\nstack = 1\n");
    maps.push_back(CompiledMap(app));
  });
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0].find(kStackCheck), std::string::npos);
  EXPECT_NE(maps[1].find(kStackCheck), std::string::npos) << "the edit reached the compile";
  EXPECT_EQ(ConfigText(), "# the board on my desk\nstack = 1\n");
}

// An options dialog's OK writes at once, and only what it changed, over
// the file as it is then: the user's comments and lines, an edit made since
// the start among them, stay, the comment after a changed value too; the
// IDE's end writes nothing more.
TEST_F(IdeCompilerConfig, AnOptionsDialogsOkWritesWhatItChangedAtOnceOverTheFileAsItIsNow) {
  const std::string program = sources.Write("checked.c", kCheckedProgram);
  WriteConfig("# mine\nsym   = 500\n");
  std::string afterCompilerOptions, afterMemoryMap, map;
  Run({program}, [&](tswApp &app) {
    WriteConfig("# mine\nsym   = 500\nindex=1 # on for the bench\nlit=2000\n");
    ChooseIndexChecking(app, false);
    afterCompilerOptions = ConfigText();
    ConfirmNextDialog([](QDialog &d) { dynamic_cast<QCheckBox *>(FindControl(d, 117))->setChecked(false); });
    ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kMemoryMap));
    afterMemoryMap = ConfigText();
    map = CompiledMap(app);
  });
  EXPECT_EQ(afterCompilerOptions, "# mine\nsym   = 500\nindex = 0 # on for the bench\nlit=2000\n");
  EXPECT_EQ(afterMemoryMap, afterCompilerOptions + "ramcfg= 0\n");
  EXPECT_EQ(ConfigText(), afterMemoryMap) << "the end wrote the file";
  EXPECT_FALSE(map.empty());
  EXPECT_EQ(map.find(kIndexCheck), std::string::npos);
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// A tsw.cfg marked read-only is not written, nor made writable: a box says
// that the changed option is not saved, and it holds until the IDE ends.
TEST_F(IdeCompilerConfig, AReadOnlyFileStaysReadOnlyAndTheChangeHoldsForTheSession) {
  namespace fs = std::filesystem;
  const std::string program = sources.Write("checked.c", kCheckedProgram);
  const std::string config = home.CompilerConfigFile();
  WriteConfig("index = 1\n");
  fs::permissions(config, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string map;
  Run({program}, [&](tswApp &app) {
    ChooseIndexChecking(app, false);
    map = CompiledMap(app);
  });
  EXPECT_EQ(BoxesWith("Cannot write '" + config + "': the file is read-only.", "not saved"), 1u)
      << ::testing::PrintToString(BoxTexts());
  EXPECT_FALSE(map.empty());
  EXPECT_EQ(map.find(kIndexCheck), std::string::npos) << "the session's option";
  EXPECT_EQ(ConfigText(), "index = 1\n");
  EXPECT_EQ(fs::status(config).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A tsw.cfg the IDE cannot take (one past its size, a pipe, a value out of
// range) is named at the start and when an options dialog opens, and each
// compile fails saying why where it lists its errors. A file that cannot be
// read back is never written over, not by an options dialog (a box says the
// change is not saved) nor at the end; in a file that can, the dialog's
// change is written beside the user's lines. Once the user mends it, the
// compile goes on.
TEST_F(IdeCompilerConfig, AFileTheIdeCannotTakeIsNamedAndFailsEachCompile) {
  namespace fs = std::filesystem;
  const std::string config = home.CompilerConfigFile();
  struct Case {
    const char *name;
    std::function<void()> make;
    std::string atStart; // a part of the box the start shows
    std::string listed;  // a part of the message window's row
    bool readable;
  };
  const Case cases[] = {
      {"a file past its size",
       [&] {
         WriteConfig("stack = 1\n");
         fs::resize_file(config, plat::kLargestListFile + 1);
       },
       "Cannot read '" + config + "': the file is too large.", "cannot read " + config + ": the file is too large",
       false},
      {"a pipe",
       [&] {
         fs::remove(config);
         ASSERT_EQ(::mkfifo(config.c_str(), 0644), 0);
       },
       "Cannot read '" + config + "': it is not a regular file.",
       "cannot read " + config + ": it is not a regular file", false},
      {"a value out of range", [&] { WriteConfig("stack = 1\nwarn = 99999\n"); },
       "line 2: the value of 'warn' in tsw.cfg is out of range", "the value of 'warn' in tsw.cfg is out of range",
       true},
  };
  const std::string program = sources.Write("checked.c", kCheckedProgram);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    notifier.boxes.clear();
    c.make();
    const fs::file_type made = fs::symlink_status(config).type();
    const std::string text = made == fs::file_type::regular ? ConfigText() : std::string();
    std::vector<std::string> rows;
    std::string report, afterOk, mended;
    Run({program}, [&](tswApp &app) {
      ChooseIndexChecking(app, false);
      EXPECT_EQ(fs::symlink_status(config).type(), made);
      if (made == fs::file_type::regular)
        afterOk = ConfigText();
      EXPECT_TRUE(CompiledMap(app).empty());
      rows = MessageRows(app);
      report = CompileReport();
      fs::remove(config);
      WriteConfig("stack = 1\n");
      // The message window took the user to the line in tsw.cfg; back in
      // the program, they compile it again.
      ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
      mended = CompiledMap(app);
    });
    // At the start, when the dialog opens, and for a file that cannot be
    // read back, at the dialog's OK.
    EXPECT_EQ(BoxesWith(c.atStart, ""), c.readable ? 2u : 3u) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(BoxesWith(c.atStart, "not saved"), c.readable ? 0u : 1u) << ::testing::PrintToString(BoxTexts());
    if (made == fs::file_type::regular) {
      EXPECT_EQ(afterOk, c.readable ? text + "index = 0\n" : text);
    }
    EXPECT_EQ(RowsWith(rows, "tsw.cfg", c.listed), 1u) << ::testing::PrintToString(rows);
    EXPECT_TRUE(report.starts_with("The compile failed: 1 errors")) << report;
    EXPECT_NE(mended.find(kStackCheck), std::string::npos) << "the mended file's stack check";
    // The session's option, unless the file it was written to lost it.
    EXPECT_EQ(mended.find(kIndexCheck) != std::string::npos, c.readable);
    EXPECT_EQ(ConfigText(), "stack = 1\n") << "written at the end";
  }
}

// The settings file and tsw.cfg kept as symbolic links to the user's own
// files elsewhere: Compiler Options' OK writes both where the links lead,
// and the links stay links, so that the user's later edits of those files
// still reach the IDE. A link that leads to nothing is named in a box, for
// each file, and nothing is made in its place.
TEST_F(IdeCompilerConfig, TheSettingsAndTswCfgKeptAsLinksAreWrittenWhereTheyLead) {
  namespace fs = std::filesystem;
  const std::string program = sources.Write("checked.c", kCheckedProgram);
  const std::string settings = home.Base() + "/7.06P.ini";
  const std::string config = home.CompilerConfigFile();
  fs::create_directories(home.Base());
  fs::remove(config);
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "links to nothing" : "links to the user's files");
    notifier.boxes.clear();
    fs::remove(settings);
    fs::remove(config);
    fs::remove(sources / "my.ini");
    fs::remove(sources / "board.cfg");
    if (!dangling) {
      sources.Write("my.ini", "; mine\n[Tessel C Compiler]\nMax Errors=10\n");
      sources.Write("board.cfg", "# mine\nindex = 1\n");
    }
    fs::create_symlink(sources / "my.ini", settings);
    fs::create_symlink(sources / "board.cfg", config);
    std::string map;
    Run({program}, [&](tswApp &app) {
      ConfirmNextDialog([](QDialog &d) {
        dynamic_cast<QCheckBox *>(FindControl(d, 104))->setChecked(false);
        dynamic_cast<QLineEdit *>(FindControl(d, 116))->setText("42");
      });
      ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCompilerOptions));
      map = CompiledMap(app);
    });
    EXPECT_TRUE(fs::is_symlink(settings));
    EXPECT_TRUE(fs::is_symlink(config));
    EXPECT_FALSE(map.empty());
    EXPECT_EQ(map.find(kIndexCheck), std::string::npos) << "the session's option";
    if (dangling) {
      EXPECT_FALSE(fs::exists(sources / "my.ini"));
      EXPECT_FALSE(fs::exists(sources / "board.cfg"));
      EXPECT_EQ(BoxesWith("Cannot write '" + settings + "': it is a symbolic link that leads to nothing.",
                          "settings of this session are lost"),
                1u)
          << ::testing::PrintToString(BoxTexts());
      EXPECT_EQ(BoxesWith("Cannot write '" + config + "': it is a symbolic link that leads to nothing.", "not saved"),
                1u)
          << ::testing::PrintToString(BoxTexts());
    } else {
      EXPECT_EQ(sources.Read("board.cfg"), "# mine\nindex = 0\n");
      const std::string ini = sources.Read("my.ini");
      EXPECT_TRUE(ini.starts_with("; mine\n[Tessel C Compiler]\n")) << ini;
      EXPECT_NE(ini.find("Max Errors=42"), std::string::npos) << ini;
      EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
    }
  }
}

// A line of tsw.cfg the compile cannot take (a decimal key's value written
// as C's hexadecimal) is named at the start, said again when an options
// dialog opens, and fails each compile at its line, with a line that names
// no key listed as a warning. The Compiler Options' OK writes the refused
// line anew, with the comment after its value, and the compile goes on.
TEST_F(IdeCompilerConfig, ARefusedLineFailsEachCompileUntilTheOptionsWriteItAnew) {
  const std::string program = sources.Write("checked.c", kCheckedProgram);
  WriteConfig("# the board on my desk\nindex = 0x0 # no checks here\nindx = 0\n");
  constexpr const char *kRefused = "the value of 'index' in tsw.cfg is no decimal whole number";
  constexpr const char *kNoKey = "this line of tsw.cfg names no setting, and sets nothing";
  std::vector<std::string> failedRows, compiledRows;
  std::string failedMap, compiledMap, afterOk;
  size_t boxesAtStart = 0, boxesAtOpen = 0;
  bool shownChecked = false;
  Run({program}, [&](tswApp &app) {
    boxesAtStart = BoxesWith("line 2: " + std::string(kRefused), home.CompilerConfigFile());
    failedMap = CompiledMap(app);
    failedRows = MessageRows(app);
    ConfirmNextDialog([&](QDialog &d) {
      auto *index = dynamic_cast<QCheckBox *>(FindControl(d, 104));
      shownChecked = index->isChecked();
      index->setChecked(false);
    });
    ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCompilerOptions));
    boxesAtOpen = BoxesWith("line 2: " + std::string(kRefused), "") - boxesAtStart;
    afterOk = ConfigText();
    ASSERT_NE(app.MainClient()->OpenFile(program), nullptr);
    compiledMap = CompiledMap(app);
    compiledRows = MessageRows(app);
  });
  EXPECT_EQ(boxesAtStart, 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(boxesAtOpen, 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_TRUE(failedMap.empty());
  EXPECT_EQ(RowsWith(failedRows, "2: tsw.cfg: ERROR: ", kRefused), 1u) << ::testing::PrintToString(failedRows);
  EXPECT_EQ(RowsWith(failedRows, "3: tsw.cfg: WARNING: ", kNoKey), 1u) << ::testing::PrintToString(failedRows);
  EXPECT_TRUE(shownChecked) << "the session's option, the default";
  EXPECT_EQ(afterOk, "# the board on my desk\nindex = 0 # no checks here\nindx = 0\n");
  EXPECT_EQ(ConfigText(), afterOk);
  ASSERT_FALSE(compiledMap.empty()) << ::testing::PrintToString(compiledRows);
  EXPECT_EQ(compiledMap.find(kIndexCheck), std::string::npos);
  EXPECT_EQ(RowsWith(compiledRows, "3: tsw.cfg: WARNING: ", kNoKey), 1u) << ::testing::PrintToString(compiledRows);
}

// The Compiler Options show what the next compile will use: tsw.cfg as it
// is when the dialog opens, an edit made while the IDE runs included; a
// file that cannot be read is said in a box, and the dialog shows the
// options the session holds.
TEST_F(IdeCompilerConfig, TheCompilerOptionsShowWhatTheNextCompileUses) {
  namespace fs = std::filesystem;
  const std::string program = sources.Write("checked.c", kCheckedProgram);
  const std::string config = home.CompilerConfigFile();
  WriteConfig("size = 0\n");
  struct Shown {
    bool size, warnSerious, index;
  };
  std::vector<Shown> shown;
  auto look = [&](tswApp &app) {
    ConfirmNextDialog([&](QDialog &d) {
      shown.push_back({dynamic_cast<QRadioButton *>(FindControl(d, 107))->isChecked(),
                       dynamic_cast<QRadioButton *>(FindControl(d, 103))->isChecked(),
                       dynamic_cast<QCheckBox *>(FindControl(d, 104))->isChecked()});
    });
    ASSERT_TRUE(app.MainFrame()->Router().Dispatch(cmd::kCompilerOptions));
  };
  size_t boxesBefore = 0;
  Run({program}, [&](tswApp &app) {
    look(app);
    WriteConfig("size = 1\nwarn = 1\nindex = 0\n");
    look(app);
    fs::remove(config);
    ASSERT_EQ(::mkfifo(config.c_str(), 0644), 0);
    boxesBefore = notifier.boxes.size();
    look(app);
  });
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_FALSE(shown[0].size);
  EXPECT_FALSE(shown[0].warnSerious);
  EXPECT_TRUE(shown[0].index);
  for (size_t i : {1, 2}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(shown[i].size) << "Optimise for size";
    EXPECT_TRUE(shown[i].warnSerious);
    EXPECT_FALSE(shown[i].index);
  }
  EXPECT_EQ(notifier.boxes.size(), boxesBefore + 1) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(BoxesWith("Cannot read '" + config + "': it is not a regular file.", ""), 1u)
      << ::testing::PrintToString(BoxTexts());
}
} // namespace
} // namespace tsw
