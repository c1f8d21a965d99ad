// The hexadecimal escapes ("\x1b", "\u0085", "\U0010ffff") that JSON, quoted text
// and terminal-safe text write for what they cannot show as it is.
#pragma once

#include <cstdint>
#include <string>

namespace gantrix {

// `prefix` followed by the low `digits` hexadecimal digits of `value`, in
// lower case and zero-padded.
inline void appendHexEscape(std::string& out, const char* prefix, uint32_t value, int digits) {
  constexpr char kHex[] = "0123456789abcdef";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace gantrix
