#include "runner/build_cache.h"

#include <fcntl.h>
#include <sha2.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "runner/text_file.h"

namespace tsw::target {
namespace {

namespace fs = std::filesystem;

// An entry is its files, then its record, written last under its final
// name: a record names only files that are complete.
constexpr const char *kRecordSuffix = ".record";
constexpr const char *kOkLine = "ok";
constexpr const char *kFailedLine = "failed";

std::optional<std::string> ReadWhole(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteWhole(const fs::path &path, const std::string &text) {
  const fs::path partial = path.string() + ".partial";
  std::error_code error;
  if (!WriteTextFile(partial, text)) {
    fs::remove(partial, error);
    return false;
  }
  fs::rename(partial, path, error);
  return !error;
}

} // namespace

std::string BuildCache::Key(const std::vector<std::string> &inputs) {
  SHA2_CTX context;
  SHA256Init(&context);
  for (const std::string &input : inputs) {
    // Each input's length first, so that no two lists of inputs run
    // together into the same bytes.
    const std::string length = std::to_string(input.size()) + ":";
    SHA256Update(&context, reinterpret_cast<const uint8_t *>(length.data()), length.size());
    SHA256Update(&context, reinterpret_cast<const uint8_t *>(input.data()), input.size());
  }
  char digest[SHA256_DIGEST_STRING_LENGTH];
  SHA256End(&context, digest);
  return digest;
}

BuildCache::Lock::Lock(const BuildCache &cache, const std::string &key) {
  std::error_code error;
  fs::create_directories(cache.dir_, error);
  fd_ = ::open((cache.dir_ / (key + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

BuildCache::Lock::~Lock() {
  if (fd_ >= 0)
    ::close(fd_); // and with it the lock
}

// The record: "ok" or "failed", the names of the files (one a line), an
// empty line, then the log.
std::optional<CachedBuild> BuildCache::Read(const std::string &key) const {
  std::optional<std::string> record = ReadWhole(dir_ / (key + kRecordSuffix));
  if (!record)
    return std::nullopt;
  std::istringstream in(*record);
  std::string line;
  CachedBuild build;
  build.kept = true;
  if (!std::getline(in, line) || (line != kOkLine && line != kFailedLine))
    return std::nullopt;
  build.ok = line == kOkLine;
  while (std::getline(in, line) && !line.empty()) {
    build.files[line] = dir_ / (key + "." + line);
    if (!fs::is_regular_file(build.files[line]))
      return std::nullopt;
  }
  build.log.assign(std::istreambuf_iterator<char>(in), {});
  return build;
}

void BuildCache::Write(const std::string &key, const CachedBuild &build) const {
  std::string record = std::string(build.ok ? kOkLine : kFailedLine) + "\n";
  for (const auto &[name, path] : build.files) {
    std::optional<std::string> bytes = ReadWhole(path);
    if (!bytes || !WriteWhole(dir_ / (key + "." + name), *bytes))
      return;
    record += name + "\n";
  }
  WriteWhole(dir_ / (key + kRecordSuffix), record + "\n" + build.log);
}

} // namespace tsw::target
