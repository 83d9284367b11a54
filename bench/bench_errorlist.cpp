// Figures of the diagnostic list: the time to list many reports that arrive
// in line order, as a bracket check of a long file gives them. A list that
// does not hold every report prints an ERROR line instead, and the exit code
// is 1.
#include <chrono>
#include <cstdio>

#include "compcore/cc_er/cc_er.h"

int main() {
  using Clock = std::chrono::steady_clock;
  bool failed = false;
  for (int count : {10000, 40000, 65536}) {
    tsw::ClearErrorList();
    tsw::SetErrorFileName("PROG.C", 1);
    tsw::BracketReportFlag() = true;
    const auto start = Clock::now();
    for (int line = 1; line <= count; ++line)
      tsw::MakeErrorRecord(tsw::kErrorKind, line, 1, "unmatched bracket");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    tsw::BracketReportFlag() = false;
    if (tsw::ErrorRecordCount() != uint32_t(count)) {
      std::printf("error list: %d reports in line order: ERROR: the list holds %u\n", count, tsw::ErrorRecordCount());
      failed = true;
      continue;
    }
    std::printf("error list: %d reports in line order: %.1f ms\n", count, ms);
  }
  tsw::ClearErrorList();
  return failed ? 1 : 0;
}
