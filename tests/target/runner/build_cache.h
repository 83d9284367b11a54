#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tsw::target {

// What a tool's run left behind: whether it succeeded, its messages and the
// files it wrote, by a name of the caller's choosing.
struct CachedBuild {
  bool ok = false;
  bool kept = false; // read from the cache, made by an earlier run
  std::string log;
  std::map<std::string, std::filesystem::path> files;
};

// A directory of tool outputs, each kept under a digest of everything that
// decides it (the tool's version and options, the input texts). Concurrent
// test processes asking for the same entry wait on one another, so that
// the tool runs once for them all.
class BuildCache {
public:
  // An empty directory keeps nothing: every lookup misses.
  explicit BuildCache(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // The entry's name for these inputs, in order.
  static std::string Key(const std::vector<std::string> &inputs);

  // The kept outcome of `key`, or else the outcome of `build`, kept when
  // `build` says it may be (a tool that timed out may do better next time).
  // The files of a kept outcome are the cache's, to be read, not changed.
  template <class Build> CachedBuild Get(const std::string &key, Build &&build) {
    if (dir_.empty())
      return build().first;
    Lock lock(*this, key);
    if (std::optional<CachedBuild> kept = Read(key))
      return *kept;
    auto [made, keep] = build();
    if (keep && lock.held())
      Write(key, made);
    return made;
  }

private:
  class Lock {
  public:
    Lock(const BuildCache &cache, const std::string &key);
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
  };

  std::optional<CachedBuild> Read(const std::string &key) const;
  void Write(const std::string &key, const CachedBuild &build) const;

  std::filesystem::path dir_;
};

} // namespace tsw::target
