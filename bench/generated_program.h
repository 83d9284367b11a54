#pragma once

// The generated program of the compile-speed benchmark, shared with the test
// that keeps the compiler's outputs byte for byte the same.
#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace tsw::bench {

// One function of the program, about 55 lines: a comment and macros as a
// program's header part has them, then two loops and a do loop,
// an if/else, a switch, int and long arithmetic and a call of the
// function before it. `xmem` puts ours in extended memory: a program this
// size does not fit the root code. The declarations keep the code to what
// a Z180 board's memory holds (about 800 bytes of ours a function).
inline std::string GeneratedFunction(int index, bool ours) {
  const std::string call = index ? fmt::format("f{}(i, b)", index - 1) : "i + b";
  return fmt::format(R"(/* f{1}: folds the table through two loops and a do loop.
   a is the number of rounds of the first loop, b its step;
   the result mixes the last sum with one element of the table.
   The names below are this function's constants and helpers as
   a header gives them; the body spells them out in full.
   Every function of this program has the same shape, so the
   compile time is spread evenly over the whole file and one
   slow construct shows in every function rather than once.
   The comment and the names cost no code, as in a real file,
   where about a third of the lines are comments, blank lines
   and declarations.
*/
#define F{1}_ROUNDS 3
#define F{1}_STEP 4
#define F{1}_LIMIT 1000
#define F{1}_FOLD 100000
#define F{1}_MIX(a, b) ((a) ^ (b))
#define F{1}_ELEMENT(b) table[(b) & 15]
#define F{1}_ODD(i) ((i) & 1)
#define F{1}_THIRD(s) ((s) / 3)
#define F{1}_CASES 4
#define F{1}_REMAINDER 77
{0}int f{1}(int a, int b) {{
  int i;
  int s;
  long t;
  s = {2};
  t = 0;
  for (i = 0; i < a; i++) {{
    if (i & 1)
      s += b * i;
    else
      s -= {3} >> 1;
    table[i & 15] = s;
  }}
  while (s > 1000)
    s = s / 3 + (a ^ b);
  do {{
    t = t * 3 + s;
    s--;
  }} while (s > 0 && t < 100000);
  switch (a & 3) {{
  case 0: s = s + 1; break;
  case 1: s = s - 2; break;
  case 2: s = s * 5; break;
  default: s = -s;
  }}
  if (t > 5000 || s < -5)
    s = s + (int)(t % 77);
  return s + table[b & 15];
}}

)",
                     ours ? "xmem " : "", index, index % 97, call);
}

struct Program {
  std::string text;
  int lines = 0;
};

inline Program GeneratedProgram(int wantedLines, bool ours) {
  Program program{"int table[16];\n", 1};
  int index = 0;
  while (program.lines < wantedLines) {
    const std::string function = GeneratedFunction(index++, ours);
    program.text += function;
    program.lines += int(std::count(function.begin(), function.end(), '\n'));
  }
  program.text += fmt::format("int r;\nvoid main(void) {{\n  r = f{}(3, 4);\n}}\n", index - 1);
  program.lines += 4;
  return program;
}

// Our compile reads its configuration from the directory it runs in: the
// memory of a Z180 board with 512 KiB of RAM from 80000h, where extended-
// memory code runs up to the last page below the top of the address space.
// The compiler's own default (128 KiB) holds about 5,000 lines of this
// program; "sym" makes room for the names of its macros.
inline constexpr char kBoardConfig[] = "ramcfg= 0\nrams  = 80\nrame  = ff\nsym   = 30000\n";

} // namespace tsw::bench
