/*
 * Holds one code-generator settings record and one installed instruction decoder, each a
 * function-local static built on first use; installing a decoder moves it over the previous one.
 */
#include "compcore/cc_gen/codegen_hooks.h"

namespace tsw {

CodeGenSettings &CodeGenSetup() {
  static CodeGenSettings settings;
  return settings;
}

namespace {

InstructionDecoder &Decoder() {
  static InstructionDecoder decoder;
  return decoder;
}

} // namespace

void SetInstructionDecoder(InstructionDecoder decoder) { Decoder() = std::move(decoder); }

const InstructionDecoder &EmittedCodeDecoder() { return Decoder(); }

} // namespace tsw
