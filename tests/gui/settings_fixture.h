#pragma once

#include "support/tempdir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tsw::testing {

// Points $XDG_CONFIG_HOME at a fresh directory for one test.
class ConfigHome {
public:
  ConfigHome() {
    if (const char *old = ::getenv("XDG_CONFIG_HOME"))
      old_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    // The IDE's tsw.cfg for this test alone, empty (the defaults), in the
    // folder that stands for its Windows directory: what the test's option
    // dialogs write there reaches no other test.
    std::filesystem::create_directories(dir_ / "tsw");
    std::ofstream empty(CompilerConfigFile());
  }
  ~ConfigHome() {
    if (old_)
      ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  const TempDir &dir() const { return dir_; }
  std::string Base() const { return dir_ / "Brindle/TSW/Corvid"; }
  std::string CompilerConfigFile() const { return dir_ / "tsw/tsw.cfg"; }

private:
  TempDir dir_;
  std::optional<std::string> old_;
};

// Points $XDG_CACHE_HOME at a fresh directory for one test.
class CacheHome {
public:
  CacheHome() {
    if (const char *old = ::getenv("XDG_CACHE_HOME"))
      old_ = old;
    ::setenv("XDG_CACHE_HOME", dir_.path().c_str(), 1);
  }
  ~CacheHome() {
    if (old_)
      ::setenv("XDG_CACHE_HOME", old_->c_str(), 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
  }
  const TempDir &dir() const { return dir_; }

private:
  TempDir dir_;
  std::optional<std::string> old_;
};

} // namespace tsw::testing
