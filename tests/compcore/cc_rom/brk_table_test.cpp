#include "compcore/byte_road_fixture.h"

namespace tsw::testing {
namespace {

class BrkTableTest : public ByteRoadTest {
protected:
  static ADDR24 R(uint16_t logical) { return MakeAddr24(0, logical); }
  // WriteBrkFile takes a FILE pointer, so the output goes to a temporary file that is read back
  // whole.
  std::string Dump() {
    std::FILE *f = std::tmpfile();
    WriteBrkFile(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
      text += char(c);
    std::fclose(f);
    return text;
  }
};

TEST_F(BrkTableTest, StatementsCoverTheirTextAndAreFoundBothWays) {
  StartStatementPositions("a.c", 10, 5, R(0x100));
  RecordStatementPosition("a.c", 10, 5, R(0x100));
  RecordStatementPosition("a.c", 10, 20, R(0x110));
  RecordStatementPosition("a.c", 12, 3, R(0x120));
  FlushStatementPosition(14, 1, R(0x130));
  CommitStatementPositions();
  // A source lookup finds the entry whose span holds the position: 10,12 falls in [10,5]..[10,19],
  // and 11,40 falls in [10,20]..[12,0].
  EXPECT_EQ(FindAddressForSource("a.c", 10, 12).logical, 0x100);
  EXPECT_EQ(FindAddressForSource("a.c", 10, 20).logical, 0x110);
  EXPECT_EQ(FindAddressForSource("a.c", 11, 40).logical, 0x110);
  EXPECT_EQ(FindAddressForSource("a.c", 13, 1).logical, 0x120);
  EXPECT_EQ(FindAddressForSource("b.c", 10, 12).logical, 0);
  uint16_t line = 0;
  uint8_t column = 0;
  std::string file;
  // An address lookup matches only a statement's own start, so 0x111, inside the statement at
  // 0x110, is not found.
  ASSERT_TRUE(FindSourceForAddress(R(0x110), line, column, file));
  EXPECT_EQ(line, 10);
  EXPECT_EQ(column, 20);
  EXPECT_EQ(file, "a.c");
  EXPECT_FALSE(FindSourceForAddress(R(0x111), line, column, file));
  // The start gets an entry of its own with an empty span, [10,5] to [10,4]. The statement at 12,3
  // opens a new line, so its entry begins at [12,1].
  EXPECT_EQ(Dump(), "a total of 4 breakpoints\n"
                    "a.c([10,5],[10,4]@[10,5])->**: 100\n"
                    "a.c([10,5],[10,19]@[10,5])->**: 100\n"
                    "a.c([10,20],[12,0]@[10,20])->**: 110\n"
                    "a.c([12,1],[15,1]@[12,3])->**: 120\n");
}

TEST_F(BrkTableTest, RolledBackAndForeignStatementsLeaveNoEntry) {
  StartStatementPositions("a.c", 1, 1, R(0x100));
  RecordStatementPosition("a.c", 2, 1, R(0x100));
  RecordStatementPosition("a.c", 3, 1, R(0x104));
  CommitStatementPositions();
  RecordStatementPosition("a.c", 4, 1, R(0x108)); // abandoned
  DiscardStatementPositions();
  RecordStatementPosition("b.c", 4, 1, R(0x108)); // a new file: no entry for the open statement
  RecordStatementPosition("b.c", 5, 1, MakeAddr24(0x12, 0xE010));
  CommitStatementPositions();
  EXPECT_EQ(Dump(), "a total of 3 breakpoints\n"
                    "a.c([1,1],[2,0]@[1,1])->**: 100\n"
                    "a.c([2,1],[3,0]@[2,1])->**: 100\n"
                    "b.c([4,1],[5,0]@[4,1])->**: 108\n");
  // The address of the first entry keeps it.
  uint16_t line = 0;
  uint8_t column = 0;
  std::string file;
  ASSERT_TRUE(FindSourceForAddress(R(0x100), line, column, file));
  EXPECT_EQ(line, 1);
}

// Files come out in the order of their names whatever order they were
// compiled in, and a table longer than one write of the text comes out
// whole.
TEST_F(BrkTableTest, FilesInNameOrderAndLongTablesWhole) {
  constexpr uint16_t kStatements = 3000;
  StartStatementPositions("z.c", 1, 1, R(0));
  for (uint16_t line = 1; line <= kStatements; ++line)
    RecordStatementPosition("z.c", line, 1, MakeAddr24(0x7E, uint16_t(0xE000 + line)));
  RecordStatementPosition("a.c", 7, 3, R(0x2000));
  RecordStatementPosition("a.c", 8, 1, R(0x2004));
  CommitStatementPositions();
  std::istringstream text(Dump());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);)
    lines.push_back(line);
  // The start's entry, one for each line but the last, one in a.c.
  ASSERT_EQ(lines.size(), 1 + size_t(kStatements) + 1);
  EXPECT_EQ(lines[0], "a total of 3001 breakpoints");
  EXPECT_EQ(lines[1], "a.c([7,1],[8,0]@[7,3])->**:2000");
  // Root addresses print as ** with the logical address in four-wide hex. Extended memory prints
  // as segment:logical, such as 7e:e001.
  EXPECT_EQ(lines[2], "z.c([1,1],[1,0]@[1,1])->**:   0");
  EXPECT_EQ(lines[3], "z.c([1,1],[2,0]@[1,1])->7e:e001");
  EXPECT_EQ(lines.back(), "z.c([2999,1],[3000,0]@[2999,1])->7e:ebb7");
}

} // namespace
} // namespace tsw::testing
