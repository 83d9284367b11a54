#pragma once

#include <cstdint>

namespace tsw::testing {

// A program as a user writes it for a session on the simulated board: a
// global and a function's local to watch, a call to step over, output to
// print, a character to read, and a loop that keeps the program running
// afterwards. Naming ReturnWatchValue links the library routine the
// watches call.
inline constexpr char kSessionProgram[] = "int total;\n"
                                          "int square(int n)\n"
                                          "{\n"
                                          "  int r;\n"
                                          "  r = n * n;\n"
                                          "  return r;\n"
                                          "}\n"
                                          "main()\n"
                                          "{\n"
                                          "  int i;\n"
                                          "  int c;\n"
                                          "  total = 100;\n"
                                          "  for (i = 1; i <= 4; i++) {\n"
                                          "    total = total + square(i);\n"
                                          "  }\n"
                                          "  printf(\"sum=%d\\n\", total);\n"
                                          "  c = getchar();\n"
                                          "  printf(\"got %c\\n\", c);\n"
                                          "  for (;;) {\n"
                                          "    total++;\n"
                                          "  }\n"
                                          "  ReturnWatchValue((void *)0, total);\n"
                                          "}\n";
// Lines counted from 0, as the editor's caret has them.
inline constexpr uint16_t kSessionMainFirstLine = 11; // total = 100;
inline constexpr uint16_t kSessionSquareLine = 4;     // r = n * n;
inline constexpr uint16_t kSessionLoopLine = 13;      // total = total + square(i);
inline constexpr uint16_t kSessionPrintfLine = 15;    // printf("sum=...
inline constexpr uint16_t kSessionStatementColumn = 4;

} // namespace tsw::testing
