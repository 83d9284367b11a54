// A language module that is not the English one, for the start-up tests
// and the compiler's double-byte tests: it answers message 1111 with
// another mark, its texts are in a double-byte code page whose characters
// begin with a byte from 81h to 9Fh or E0h to FCh and, when built with
// TSW_WITH_EXTRA_ALPHA, it carries one of the three input-method entry
// points, which adds "$" and the single-byte katakana to the letters.
#include "lang/langabi.h"

extern "C" __attribute__((visibility("default"))) const char *tsw_lang_string(unsigned id) {
  switch (id) {
  case tsw::lang::kLanguageMarkId: return "_BR_TSW_Foreign_";
  case 1102: return "Foreign title";
  default: return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) int tsw_lang_lead_byte(int byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

#ifdef TSW_WITH_EXTRA_ALPHA
extern "C" __attribute__((visibility("default"))) int zExtraAlpha(int byte) {
  return byte == '$' || (byte >= 0xA1 && byte <= 0xDF);
}
#endif
