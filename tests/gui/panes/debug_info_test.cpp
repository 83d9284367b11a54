/*
 * Checks how a document's watch and history lists are kept in a profile file beside its source.
 * The file takes the source's directory and stem with a .DBG extension. SaveWatches writes a count
 * and numbered entries under one section, and deletes the file once both lists are empty.
 * LoadWatches takes what it can from damaged or missing entries. Further cases cover two documents
 * sharing one file, a failed write, a pipe standing in the file's place, CopyFrom, and cBufFile
 * documents that load and save through DebugInfoDocumentPort.
 */
#include "gui/panes/debug_info.h"

#include "platform/profile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace tsw {
namespace {

namespace fs = std::filesystem;
using tsw::testing::TempDir;
using Texts = std::vector<std::string>;

TEST(DebugFile, NameSharesDirectoryAndStem) {
  // The extension is replaced rather than appended. A dot in a directory name is not taken for
  // one. prog.h and prog.c map to the same file, which the sharing test below relies on.
  EXPECT_EQ(DebugFilePath("/src/prog.c"), "/src/prog.DBG");
  EXPECT_EQ(DebugFilePath("/src/prog"), "/src/prog.DBG");
  EXPECT_EQ(DebugFilePath("/src.d/prog"), "/src.d/prog.DBG");
  EXPECT_EQ(DebugFilePath("/src/prog.h"), DebugFilePath("/src/prog.c"));
}

TEST(DebugFile, SavedListsLoadBackAndEmptyListsRemoveTheFile) {
  TempDir dir;
  std::string source = dir.Write("prog.c", "main(){}\n");
  cDebugInfo info;
  info.Watches().Insert(-1, "i");
  info.Watches().Insert(-1, "buf[3]");
  ASSERT_TRUE(SaveWatches(source, info));
  std::string file = dir / "prog.DBG";
  // Only non-empty lists are written. The count is stored as text, and entries are numbered from
  // 0, so the second watch is Watch1. The absent history count falls back to the default given.
  EXPECT_EQ(plat::GetProfileString("Debug Environment", "Number of Watches", "", file), "2");
  EXPECT_EQ(plat::GetProfileString("Debug Environment", "Watch1", "", file), "buf[3]");
  EXPECT_EQ(plat::GetProfileString("Debug Environment", "Number of cbWatches", "absent", file), "absent");

  cDebugInfo back;
  LoadWatches(source, back);
  EXPECT_EQ(back.Watches().Expressions(), (Texts{"i", "buf[3]"}));
  // A history that was never saved loads as an empty list.
  EXPECT_EQ(back.History().Count(), 0u);

  back.Watches().Clear();
  ASSERT_TRUE(SaveWatches(source, back));
  // Saving two empty lists deletes the file instead of writing zero counts.
  EXPECT_FALSE(fs::exists(file));
}

TEST(DebugFile, DamagedOrMissingEntriesLoadAsTheyCan) {
  struct Case {
    const char *name;
    const char *contents;
    Texts watches, history;
  };
  // A 300-character entry shows that a loaded entry is cut to 255 characters.
  std::string longText(300, 'e');
  std::string longFile = "[Debug Environment]\nNumber of Watches=1\nWatch0=" + longText + "\n";
  // A missing numbered entry loads as ";", so a count of 3 with only Watch1 gives three rows. A
  // negative count gives none. A count far past any limit gives 1024 rows. Section and key names
  // match whatever their case.
  const Case cases[] = {
      {"count beyond entries", "[Debug Environment]\nNumber of Watches=3\nWatch1=x\n", {";", "x", ";"}, {}},
      {"negative count", "[Debug Environment]\nNumber of Watches=-4\nWatch0=x\n", {}, {}},
      {"huge count is bounded", "[Debug Environment]\nNumber of cbWatches=4000000000\n", {}, Texts(1024, ";")},
      {"text cut to 255", longFile.c_str(), {std::string(255, 'e')}, {}},
      {"history alone", "[debug environment]\nnumber of cbwatches=1\ncbwatch0=k+1\n", {}, {"k+1"}},
  };
  for (const Case &c : cases) {
    TempDir dir;
    dir.Write("p.DBG", c.contents);
    cDebugInfo info;
    // The path only has to share its directory and stem with p.DBG; p.c itself is never created.
    LoadWatches(dir / "p.c", info);
    EXPECT_EQ(info.Watches().Expressions(), c.watches) << c.name;
    EXPECT_EQ(info.History().Expressions(), c.history) << c.name;
  }
}

TEST(DebugFile, DocumentsSharingTheFileDoNotUndoEachOther) {
  TempDir dir;
  dir.Write("prog.DBG", "[Debug Environment]\nNumber of Watches=1\nWatch0=old\n");
  cDebugInfo source, header;
  LoadWatches(dir / "prog.c", source);
  // Both documents read the same file, and the header's list is never changed afterwards.
  LoadWatches(dir / "prog.h", header);
  source.Watches().Insert(-1, "new");
  ASSERT_TRUE(SaveWatches(dir / "prog.c", source));
  ASSERT_TRUE(SaveWatches(dir / "prog.h", header)); // unchanged: the file stays
  cDebugInfo back;
  LoadWatches(dir / "prog.c", back);
  // The header's later save did not write its single old watch over the source's two, so the file
  // keeps what the source document last wrote.
  EXPECT_EQ(back.Watches().Expressions(), (Texts{"old", "new"}));
}

TEST(DebugFile, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  std::string old = "[Debug Environment]\nNumber of Watches=1\nWatch0=old\n";
  std::string file = dir.Write("prog.DBG", old);
  // A read-only file makes the save fail.
  fs::permissions(file, fs::perms::owner_read);
  cDebugInfo info;
  LoadWatches(dir / "prog.c", info);
  info.History().Insert(-1, "typed");
  EXPECT_FALSE(SaveWatches(dir / "prog.c", info));
  EXPECT_EQ(dir.Read("prog.DBG"), old);
  // The failed save leaves the document marked as changed since the file.
  EXPECT_TRUE(info.ChangedSinceFile());
}

// A pipe in the debug file's place is neither waited on nor replaced.
TEST(DebugFile, APipeInTheFilesPlaceIsLeftAsItIs) {
  TempDir dir;
  const std::string pipe = dir / "prog.DBG";
  // mkfifo returns 0 on success, so the named pipe now stands where the debug file would be.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  cDebugInfo info;
  // The load returns rather than waiting on the pipe; if it waited, the test would hang here.
  LoadWatches(dir / "prog.c", info);
  info.Watches().Insert(-1, "w");
  EXPECT_FALSE(SaveWatches(dir / "prog.c", info));
  // The save fails, and the pipe is not replaced by a regular file.
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(info.ChangedSinceFile());
}

TEST(DebugFile, CopyTakesBothListsUncompiled) {
  cDebugInfo from, to;
  from.Watches().Insert(-1, "a");
  from.History().Insert(-1, "b");
  to.Watches().Insert(-1, "gone");
  // CopyFrom replaces the target's watches rather than appending to them, so "gone" disappears.
  to.CopyFrom(from);
  EXPECT_EQ(to.Watches().Expressions(), (Texts{"a"}));
  EXPECT_EQ(to.History().Expressions(), (Texts{"b"}));
  EXPECT_FALSE(to.Watches().IsCompiled());

  // A copy of a loaded document changes nothing on its own.
  TempDir dir;
  dir.Write("p.DBG", "[Debug Environment]\nNumber of Watches=1\nWatch0=w\n");
  cDebugInfo loaded, copy;
  LoadWatches(dir / "p.c", loaded);
  copy.CopyFrom(loaded);
  // Copying a loaded document's lists does not mark the copy as changed.
  EXPECT_FALSE(copy.ChangedSinceFile());
}

TEST(DebugFile, DocumentsLoadAndSaveTheirWatchesThroughThePort) {
  TempDir dir;
  std::string source = dir.Write("prog.c", "main(){}\n");
  dir.Write("prog.DBG", "[Debug Environment]\nNumber of Watches=1\nWatch0=count\n");
  {
    gui::DocumentOptions options;
    // Each document gets its own port from DebugInfoDocumentPort's factory, passed in through its
    // options.
    options.debugInfo = DebugInfoForDocuments();
    gui::cBufFile document(source, false, std::move(options));
    // Opened with a source whose .DBG already exists, the document has loaded its watches through
    // the port.
    auto *port = dynamic_cast<DebugInfoDocumentPort *>(document.GetDebugInfo());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->Info().Watches().Expressions(), (Texts{"count"}));
    port->Info().History().Insert(-1, "count + 1");

    gui::DocumentOptions copyOptions;
    copyOptions.debugInfo = DebugInfoForDocuments();
    // A document built from another takes that document's lists, including the unsaved history
    // entry.
    gui::cBufFile copy(document, std::move(copyOptions));
    auto *copied = dynamic_cast<DebugInfoDocumentPort *>(copy.GetDebugInfo());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Info().History().Expressions(), (Texts{"count + 1"}));
  }
  // Leaving the block destroyed both documents. The file now holds the watch and the typed history
  // entry, so destroying a changed document saved its lists.
  cDebugInfo back;
  LoadWatches(source, back);
  EXPECT_EQ(back.Watches().Expressions(), (Texts{"count"}));
  EXPECT_EQ(back.History().Expressions(), (Texts{"count + 1"}));
}

} // namespace
} // namespace tsw
