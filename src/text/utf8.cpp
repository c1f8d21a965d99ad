/*
 * Converts between UTF-8 bytes and code points. The base is decode: it takes the length from the
 * lead byte, checks the second byte against the range that lead allows, then gathers six bits from
 * each following byte. Both valid and count step through a text by the width it returns, which is
 * at least 1, so their loops end. Going the other way, append picks the shortest form by value and
 * does not check its input.
 */
#include "text/utf8.h"

namespace gantrix::utf8 {
namespace {

bool continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The accepted range of the second byte narrows for E0, ED, F0 and F4: that is
// where overlong forms, surrogates and values above U+10FFFF would start.
bool secondByteFits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return continuation(second);
  }
}

size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // Such a byte cannot start a sequence: 80 to BF are continuations, C0 and C1 would begin
  // overlong forms, F5 and up would pass U+10FFFF.
  return 0;
}

}  // namespace

Rune decode(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const Rune invalid{0xFFFD, 1, false};
  size_t length = sequenceLength(lead);
  if (length == 1) return {lead, 1, true};
  // Must come before text[pos + 1] is read; a sequence cut off by the end of the text is invalid.
  if (length == 0 || pos + length > text.size()) return invalid;
  if (!secondByteFits(lead, static_cast<unsigned char>(text[pos + 1]))) return invalid;
  // The mask keeps the lead's payload bits. For E2 82 AC: 0xE2 & 0x0F = 2, then (2 << 6) | 2 =
  // 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
  char32_t value = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!continuation(byte)) return invalid;
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, length, true};
}

void append(std::string& out, char32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

bool valid(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    Rune rune = decode(text, pos);
    if (!rune.valid) return false;
    pos += rune.width;
  }
  return true;
}

size_t count(std::string_view text) {
  size_t runes = 0;
  for (size_t pos = 0; pos < text.size(); pos += decode(text, pos).width) ++runes;
  return runes;
}

}  // namespace gantrix::utf8
