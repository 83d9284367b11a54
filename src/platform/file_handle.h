#pragma once

#include <cstdio>
#include <memory>

// A C stream that closes itself on every path out of its scope.
namespace tsw::plat {

struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace tsw::plat
