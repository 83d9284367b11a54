#pragma once

#include "compcore/cc_er/cc_er.h"
#include "compcore/stack_depth_warnings.h"
#include "fakes/fake_texts.h"
#include "foundation/restext.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tsw::testing {

// The message of a record whose text the raiser built itself.
inline constexpr unsigned kOwnText = 0;

// One diagnostic as the error list holds it.
struct Diagnostic {
  unsigned message; // kOwnText for a text the raiser built itself
  int kind;         // 2 error, 1 serious, 0 trivial
  uint16_t line;
  uint16_t column;
  std::string text;
  std::string file;
};

// The compile's diagnostics read back from the error list. While these are
// the texts in use, every message's text starts with its number in
// brackets, so that the list tells which message each record is; the test
// may give the text that follows.
class ReportedDiagnostics : public MessageTexts {
public:
  explicit ReportedDiagnostics(FakeTexts given = FakeTexts()) : given_(std::move(given)) {}
  // A fixture's texts outlive neither the fixture nor the next test, which
  // may clear the error list before it installs texts of its own.
  ~ReportedDiagnostics() override {
    if (installed_)
      SetMessageTexts(nullptr);
  }
  void Install() const {
    SetMessageTexts(this);
    installed_ = true;
  }
  void SetText(unsigned id, std::string format) { given_.Set(id, std::move(format)); }

  const char *Find(unsigned id) const override {
    stackDepth.Note(id);
    std::string &text = numbered_[id];
    text = TextOf(id);
    return text.c_str();
  }

  // In the list's order: per file by line, a line's later record first.
  std::vector<Diagnostic> Records() const {
    std::vector<Diagnostic> out;
    for (const sError *e = ErrorListHead(); e; e = e->next) {
      Diagnostic d{kOwnText, KindOf(e->kind), e->line, e->column, e->text, e->file};
      d.text.erase(0, d.text.find(kFileSeparator) + 1);
      // "[number]", then the text the test gave the message.
      const size_t close = d.text.find(']');
      const bool numbered = d.text.starts_with('[') && close != std::string::npos && close > 1 &&
                            d.text.find_first_not_of("0123456789", 1) == close;
      if (numbered) {
        d.message = unsigned(std::stoul(d.text.substr(1, close - 1)));
        d.text.erase(0, close + 1);
      }
      out.push_back(std::move(d));
    }
    return out;
  }
  std::vector<unsigned> Messages() const {
    std::vector<unsigned> out;
    for (const Diagnostic &d : Records())
      out.push_back(d.message);
    return out;
  }
  long Count(unsigned message) const {
    const std::vector<unsigned> all = Messages();
    return std::count(all.begin(), all.end(), message);
  }
  bool Empty() const { return ErrorListHead() == nullptr; }
  void Clear() const { ClearErrorList(); }
  StackDepthWarnings stackDepth;
  // Fills the list with records of no message until `room` more fit under
  // its limit.
  static void FillUpTo(uint32_t room) {
    while (ErrorRecordCount() + room < kMaxErrorRecords)
      MakeErrorRecord(kErrorKind, 1, 1, "filler");
  }

private:
  static constexpr char kFileSeparator = '\t';
  std::string TextOf(unsigned id) const {
    if (id == kMsgErrorLine || id == kMsgWarningLine)
      return std::string("%s") + kFileSeparator + "%s";
    if (id == kMsgNoFileName)
      return "ERROR";
    const char *given = given_.Find(id);
    return "[" + std::to_string(id) + "]" + (given ? given : "");
  }
  static int KindOf(int16_t listKind) {
    switch (listKind) {
    case kErrorKind: return 2;
    case kSeriousWarningKind: return 1;
    default: return 0;
    }
  }
  FakeTexts given_;
  // A text stays until its message is asked for again.
  mutable std::map<unsigned, std::string> numbered_;
  mutable bool installed_ = false;
};

} // namespace tsw::testing
