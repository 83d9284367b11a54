#pragma once

#include <cstdint>
#include <string_view>

// The name hash the symbol tables and the BIOS symbols share.
namespace tsw {

// `name` up to its first character that cannot stand in an identifier.
std::string_view IdentifierPrefix(std::string_view name);

// A hash of the identifier prefix, reduced by `modulus` (0 for a modulus of
// 0).
uint32_t HashName(std::string_view name, uint32_t modulus);

} // namespace tsw
