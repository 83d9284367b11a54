// Figures of the settings file: what the IDE's start (the language module's
// name, then every setting) and its exit (every setting written back) take
// on a file of the IDE's own settings followed by another program's
// sections, for files of 1, 4 and 16 MB. Time per MB that stays flat as the
// file grows shows the reads and writes are linear. A setting that does not
// read back prints an ERROR line, and the exit code is 1.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/shell/settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kVersion = "bench";
constexpr int kRuns = 3;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <typename F> double MedianMs(F &&run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    auto start = Clock::now();
    run();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Sections the IDE does not know, as another program sharing the file would
// leave them, up to `bytes`: keys with values of a few words, or lines of a
// few bytes, which are the most lines a file of that size holds.
std::string OtherSections(size_t bytes, bool shortLines) {
  std::string text;
  for (size_t section = 0; text.size() < bytes; ++section) {
    text += "[Other Program " + std::to_string(section) + "]\n";
    for (int key = 0; key < 100 && text.size() < bytes; ++key)
      text += shortLines ? "k=" + std::to_string(key % 10) + "\n"
                         : "Key " + std::to_string(key) + "=value of key " + std::to_string(key) + "\n";
  }
  return text;
}

} // namespace

int main() {
  const std::string home =
      (std::filesystem::temp_directory_path() / ("tsw-bench-settings-" + std::to_string(getpid()))).string();
  ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  bool failed = false;
  {
    tsw::Settings first(kVersion, "/opt/tsw/bin/");
    first.Load();
    first.editor.tabs = 5;
    first.Save();
  }
  const std::string file = tsw::SettingsFilePath(kVersion);
  std::string own;
  {
    std::ifstream in(file, std::ios::binary);
    own.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (bool shortLines : {false, true}) {
    for (size_t megabytes : {1, 4, 16}) {
      const size_t bytes = (megabytes << 20) - 4096;
      std::ofstream(file, std::ios::binary | std::ios::trunc) << own << OtherSections(bytes - own.size(), shortLines);
      tsw::Settings settings(kVersion, "/opt/tsw/bin/");
      const double start = MedianMs([&] {
        std::string module = "ENGLISH.DLL";
        tsw::ReadResourceModuleName(kVersion, module);
        settings.Load();
      });
      const char *lines = shortLines ? "short lines" : "long lines ";
      if (settings.editor.tabs != 5) {
        std::printf("settings of %2zu MB, %s: ERROR: Tabs read as %u, not 5\n", megabytes, lines,
                    unsigned(settings.editor.tabs));
        failed = true;
        continue;
      }
      const double exit = MedianMs([&] { settings.Save(); });
      std::printf("settings of %2zu MB, %s: start %8.1f ms (%6.1f ms/MB), exit %8.1f ms (%6.1f ms/MB)\n", megabytes,
                  lines, start, start / double(megabytes), exit, exit / double(megabytes));
    }
  }
  std::error_code error;
  std::filesystem::remove_all(home, error);
  return failed ? 1 : 0;
}
