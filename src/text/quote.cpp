/*
 * Writes text as a quoted literal. quotedWith decodes one character at a time and lets appendRune
 * choose its form; an invalid byte bypasses that choice and is written as \x with its own value.
 */
#include <string>

#include "text/hex_escape.h"
#include "text/printable.h"
#include "text/utf8.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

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

// The delimiter and the backslash come first because both are printable and would otherwise go out
// bare. Only the delimiter in use is escaped, so ' stays as it is between double quotes.
void appendRune(std::string& out, char32_t value, char delimiter) {
  if (value == static_cast<unsigned char>(delimiter) || value == '\\') {
    out += '\\';
    out += static_cast<char>(value);
  } else if (isPrintable(value)) {
    utf8::append(out, value);
  } else if (const char* escape = controlEscape(value)) {
    out += escape;
  } else if (value < ' ' || value == 0x7F) {
    appendHexEscape(out, "\\x", value, 2);
  } else if (value < 0x10000) {
    appendHexEscape(out, "\\u", value, 4);
  } else {
    appendHexEscape(out, "\\U", value, 8);
  }
}

std::string quotedWith(std::string_view text, char delimiter) {
  std::string out(1, delimiter);
  for (size_t pos = 0; pos < text.size();) {
    utf8::Rune rune = utf8::decode(text, pos);
    if (rune.valid)
      appendRune(out, rune.value, delimiter);
    else
      appendHexEscape(out, "\\x", static_cast<unsigned char>(text[pos]), 2);
    pos += rune.width;
  }
  out += delimiter;
  return out;
}

}  // namespace

std::string quoted(std::string_view text) {
  return quotedWith(text, '"');
}

std::string quotedChar(char c) {
  return quotedWith(std::string_view(&c, 1), '\'');
}

}  // namespace gantrix
