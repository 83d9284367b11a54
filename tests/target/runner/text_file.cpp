#include "runner/text_file.h"

#include <fstream>

namespace tsw::target {

bool WriteTextFile(const std::filesystem::path &path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Checked once closed: the last bytes go only then.
  out.close();
  return static_cast<bool>(out);
}

} // namespace tsw::target
