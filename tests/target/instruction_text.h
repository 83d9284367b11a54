#pragma once

// One instruction as the debugger's decoder writes it, taken apart for the
// test machines that carry decoded code out: the mnemonic and the operands
// split at their commas, in lower case but the numbers, which stay in the
// decoder's upper-case hex so that the byte DEh never reads as the pair de
// (nor AFh and BCh as theirs).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compcore/decode_check.h"

namespace tsw::target::testing {

struct InstructionText {
  std::string text; // as the decoder wrote it, without trailing blanks
  std::string mnemonic;
  std::vector<std::string> operands;
  uint16_t length = 0;
  bool decodes = false; // false: "???" or no length
  // Where a jump or call goes, from the bytes (the decoder may show a
  // name): the address after the instruction, the word after the opcode
  // (jp nn, call nn) and the relative target (jr, djnz).
  uint16_t next = 0, absolute = 0, relative = 0;
  uint8_t page = 0; // the page byte of the Corvid's long jump and call
};

// A number as the decoder writes one (upper-case hex digits, an address in
// parentheses too, a far address's page before a colon).
inline bool IsNumberOperand(std::string_view operand) {
  if (operand.size() > 2 && operand.front() == '(' && operand.back() == ')')
    operand = operand.substr(1, operand.size() - 2);
  return !operand.empty() && operand.find_first_not_of("0123456789ABCDEF:") == std::string_view::npos;
}

// The instruction at `pc` whose first bytes are `bytes`, with the tables
// of the processor the current decode environment selected.
inline InstructionText DecodeInstructionText(uint16_t pc, const uint8_t (&bytes)[4]) {
  InstructionText decoded;
  DisassembleOne(MakeAddr24(0, pc), bytes, sizeof bytes, &decoded.length, &decoded.text);
  std::string &text = decoded.text;
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  decoded.decodes = decoded.length != 0 && !text.starts_with("???");
  decoded.next = uint16_t(pc + decoded.length);
  decoded.absolute = uint16_t(bytes[1] | bytes[2] << 8);
  decoded.relative = uint16_t(decoded.next + int8_t(bytes[1]));
  decoded.page = bytes[3];
  const size_t space = text.find(' ');
  decoded.mnemonic = text.substr(0, space);
  if (space == std::string::npos)
    return decoded;
  const std::string rest = text.substr(text.find_first_not_of(' ', space));
  for (size_t at = 0; at <= rest.size();) {
    const size_t comma = rest.find(',', at);
    std::string operand = rest.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!IsNumberOperand(operand))
      std::transform(operand.begin(), operand.end(), operand.begin(),
                     [](unsigned char c) { return char(std::tolower(c)); });
    decoded.operands.push_back(std::move(operand));
    if (comma == std::string::npos)
      break;
    at = comma + 1;
  }
  return decoded;
}

} // namespace tsw::target::testing
