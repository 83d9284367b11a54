// Figures of the text document model: load times, the cost of one edit and
// its undo in a full document, and the heap a loaded file takes. A load
// that misses lines, or an undo that does not give the line back, prints an
// ERROR line instead of the figure, and the exit code is 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "c_source.h"
#include "gui/document/file_document.h"
#include "gui/document/text_viewer.h"

namespace {

using namespace tsw::gui;
using Clock = std::chrono::steady_clock;

std::string WriteTemp(const std::string &name, const std::string &bytes) {
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <typename F> double MedianMs(int runs, F &&run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    run();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct QuietRules : CharRules {
  bool IsWordChar(uint8_t c) const override { return std::isalnum(c) || c == '_'; }
  bool IsLeadByte(uint8_t) const override { return false; }
};

} // namespace

int main() {
  bool failed = false;
  // Whether a loaded file holds the lines it should; an ERROR line if not.
  auto loads = [&](const std::string &path, const char *what) {
    cBufFile doc(path, false);
    if (doc.LinesUsed() == kMaxLines)
      return true;
    std::printf("load %s: ERROR: %d lines loaded, not %d\n", what, doc.LinesUsed(), kMaxLines);
    failed = true;
    return false;
  };
  std::string small = CSource(kMaxLines);
  std::string smallPath = WriteTemp("tsw-bench-10k.c", small);
  std::string big = CSource(1000000);
  std::string bigPath = WriteTemp("tsw-bench-1m.c", big);

  if (loads(smallPath, "10,000-line C file")) {
    double loadSmall = MedianMs(15, [&] { cBufFile doc(smallPath, false); });
    std::printf("load 10,000-line C file (%zu bytes): %.2f ms (goal < 20 ms)\n", small.size(), loadSmall);
  }
  if (loads(bigPath, "1,000,000-line file")) {
    double loadBig = MedianMs(5, [&] { cBufFile doc(bigPath, false); });
    std::printf("load 1,000,000-line file (stops at %d lines): %.2f ms\n", kMaxLines, loadBig);
  }

  {
    cBufFile doc(bigPath, false);
    QuietRules rules;
    cTextViewer view(doc, rules);
    TextPos middle = MakePos(doc.LinesUsed() / 2, 4);
    const std::string line = doc.LineText(doc.LinesUsed() / 2);
    constexpr int kRounds = 2000;
    auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      view.SetCursor(middle);
      view.BeginUndoAction(middle);
      view.InsertChar("x");
      view.EditUndo();
    }
    const double ms = Milliseconds(Clock::now() - start) / kRounds;
    if (doc.LineText(doc.LinesUsed() / 2) != line) {
      std::printf("insert one character in the middle and undo it: ERROR: the line is not as it was\n");
      failed = true;
    } else {
      std::printf("insert one character in the middle and undo it: %.4f ms (goal well below 2 ms)\n", ms);
    }
  }

  {
    size_t before = mallinfo2().uordblks;
    auto doc = std::make_unique<cBufFile>(smallPath, false);
    size_t after = mallinfo2().uordblks;
    std::printf("heap after loading, per file byte: %.2f (goal < 3)\n", double(after - before) / double(small.size()));
  }

  unlink(smallPath.c_str());
  unlink(bigPath.c_str());
  return failed ? 1 : 0;
}
