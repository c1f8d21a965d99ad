/*
 * Puts text in quotes and escapes it byte by byte. Both public functions go through quoteWith,
 * which asks escape about each byte and copies the byte itself when the answer is empty.
 */
#include "cli/quote.h"

#include <cstdio>

namespace cli {
namespace {

// The escape for one byte inside quotes `delimiter`, or empty when it stands as is.
std::string escape(unsigned char c, char delimiter) {
  switch (c) {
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
    case '\\':
      return "\\\\";
    default:
      break;
  }
  // Only the quote in use is escaped: quote("it's") leaves the apostrophe alone.
  if (c == static_cast<unsigned char>(delimiter)) return std::string("\\") + delimiter;
  if (c < 0x20 || c == 0x7f) {
    // Room for the backslash, the x, two hex digits and the terminating null: byte 0x1b becomes
    // \x1b.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    return hex;
  }
  return {};
}

std::string quoteWith(std::string_view text, char delimiter) {
  std::string out(1, delimiter);
  for (char c : text) {
    std::string escaped = escape(static_cast<unsigned char>(c), delimiter);
    if (escaped.empty()) {
      out += c;
    } else {
      out += escaped;
    }
  }
  out += delimiter;
  return out;
}

}  // namespace

std::string quote(std::string_view text) {
  return quoteWith(text, '"');
}

std::string quoteChar(char c) {
  return quoteWith(std::string_view(&c, 1), '\'');
}

}  // namespace cli
