/*
 * A test help viewer that opens nothing: each request becomes one line in `calls`, in call order,
 * and every Show or Open call reports success unless `fails` is set.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/shell/help_documents.h"

namespace tsw::testing {

// What was asked of the help viewer, one line a call.
class RecordingViewer : public HelpViewer {
public:
  // Logged directly rather than through Note, since Close returns no result.
  void Close() override { calls.push_back("close"); }
  bool ShowContents(const std::string &file) override { return Note("contents " + file); }
  bool ShowContext(const std::string &file, uint32_t context) override {
    // For example, context 5 in a.hlp records "context 5 a.hlp".
    return Note("context " + std::to_string(context) + " " + file);
  }
  bool ShowKeyword(const std::string &file, const std::string &keyword) override {
    return Note("keyword " + keyword + " " + file);
  }
  bool OpenPage(const std::string &page) override { return Note("page " + page); }

  bool Note(std::string call) {
    calls.push_back(std::move(call));
    return !fails;
  }
  std::vector<std::string> calls;
  bool fails = false;
};

} // namespace tsw::testing
