#include <string>

#include "text/printable.h"
#include "text/utf8.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

const char* controlEscape(char32_t value) {
  switch (value) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\v':
      return "\\v";
    default:
      return nullptr;
  }
}

void appendRune(std::string& out, char32_t value) {
  if (value == '"' || value == '\\') {
    out += '\\';
    out += static_cast<char>(value);
  } else if (isPrintable(value)) {
    utf8::append(out, value);
  } else if (const char* escape = controlEscape(value)) {
    out += escape;
  } else if (value < ' ' || value == 0x7F) {
    appendHex(out, "\\x", value, 2);
  } else if (value < 0x10000) {
    appendHex(out, "\\u", value, 4);
  } else {
    appendHex(out, "\\U", value, 8);
  }
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t pos = 0; pos < text.size();) {
    utf8::Rune rune = utf8::decode(text, pos);
    if (rune.valid)
      appendRune(out, rune.value);
    else
      appendHex(out, "\\x", static_cast<unsigned char>(text[pos]), 2);
    pos += rune.width;
  }
  out += '"';
  return out;
}

}  // namespace gantrix
