// Decoding one UTF-8 sequence the strict way: overlong forms, surrogates and
// code points above U+10FFFF are invalid, and an invalid sequence consumes a
// single byte, so every writer reports each bad byte on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gantrix::utf8 {

struct Rune {
  char32_t value;  // the code point; meaningless when !valid
  size_t width;    // bytes consumed, 1 for an invalid byte
  bool valid;
};

// The sequence that starts at text[pos]; pos must be inside the text.
Rune decode(std::string_view text, size_t pos);

// The code point as UTF-8 (the caller passes only valid scalar values).
void append(std::string& out, char32_t value);

// True when the whole text decodes without an invalid byte.
bool valid(std::string_view text);

// The number of code points, an invalid byte counting as one.
size_t count(std::string_view text);

}  // namespace gantrix::utf8
