/*
 * Provides a base for compiler tests. NumberedTexts gives fixed formats for the error-list lines
 * and a few messages, shows any other message by its number in brackets, and notes each looked-up
 * text for the stack-depth warning check. CompilerFixture installs these texts on a reset
 * foundation and compiler with an empty error list. On tear-down it checks that no stack-depth
 * warning was met, then resets both again.
 */
#pragma once

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_go/cc_cfg.h"
#include "compcore/cc_go/compile.h"
#include "compcore/cc_in/cc_brackets.h"
#include "compcore/stack_depth_warnings.h"
#include "fakes/fake_texts.h"
#include "foundation/reset.h"
#include "foundation/restext.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tsw::testing {

// Message texts that show their number where a test gave none, and the
// error-list lines as their parts, so tests check those and not the wording.
class NumberedTexts : public FakeTexts {
public:
  // Error and warning lines become "E|file|text" and "W|file|text", so the Records strings split
  // at bars; the messages listed here show their arguments inside the brackets.
  NumberedTexts()
      : FakeTexts({{kMsgErrorLine, "E|%s|%s"},
                   {kMsgWarningLine, "W|%s|%s"},
                   {kMsgNoFileName, "ERROR"},
                   {562, "[562 %s %d]"},
                   {kMsgCharExpected, "[2051 %c]"},
                   {kMsgInvalidOperatorType, "[2059 %s]"},
                   {4028, "[4028 %s]"},
                   {4029, "[4029 %s]"},
                   {kMsgSourceNotRegular, "[2150 %s]"},
                   {kMsgSourceTooLarge, "[2151 %s]"},
                   {kMsgSourceMissing, "[2153 %s]"},
                   {kMsgLibraryHoldsNoModule, "[3036 %s]"},
                   {kMsgFileNotRegular, "[5270 %s]"},
                   {kMsgFileTooLarge, "[5271 %s]"}},
                  NumberInBrackets) {}
  // Every lookup is noted before the text is returned, so TearDown's ExpectNoneMet sees each
  // message the compile asked for.
  const char *Find(unsigned id) const override {
    stackDepth.Note(id);
    return FakeTexts::Find(id);
  }
  StackDepthWarnings stackDepth;
};

class CompilerFixture : public ::testing::Test {
protected:
  // The texts are installed after the foundation reset and before the compiler reset, so the
  // compiler starts with them already in place.
  void SetUp() override {
    ResetFoundation();
    SetMessageTexts(&texts_);
    ResetCompiler();
    ClearErrorList();
  }
  void TearDown() override {
    texts_.stackDepth.ExpectNoneMet();
    ResetCompiler();
    ResetFoundation();
  }

  // Each record as "file:line:text".
  static std::vector<std::string> Records() {
    // Walks the error list from its head through the next links, in list order.
    std::vector<std::string> out;
    for (const sError *e = ErrorListHead(); e; e = e->next)
      out.push_back(e->file + ":" + std::to_string(e->line) + ":" + e->text);
    return out;
  }

  NumberedTexts texts_;
};

} // namespace tsw::testing
