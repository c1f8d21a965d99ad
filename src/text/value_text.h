// Texts shown to people: the generic text of a decoded JSON value, quoting,
// padding and byte counts: what a message shows in place of a value, quoted
// or padded to a column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/json.h"

namespace gantrix {

// The generic value text, for human output only: a string bare (with its
// control characters escaped by terminalText, as values come from outside),
// true/false, null as "<nil>", a number as the shortest decimal that reads
// back to the same double (exponent form "1e+06" when the decimal exponent is
// below -4 or at least 6), an array as "[a b c]", an object as
// "map[k:v k2:v2]" in sorted key order.
std::string valueText(const Json& value);

// A double as valueText prints it.
std::string numberText(double value);

// The text in double quotes with Go-style backslash escapes: \" \\ \a \b \f \n
// \r \t \v, other non-printable characters as \x.., \u.... or \U........,
// invalid UTF-8 bytes as \x.., printable non-ASCII characters unchanged.
std::string quoted(std::string_view text);
// Argument-dependent lookup also finds std::quoted for a std::string argument
// and prefers it over the string_view overload; these exact matches keep a
// plain quoted(text) call on ours.
inline std::string quoted(const std::string& text) {
  return quoted(std::string_view(text));
}
inline std::string quoted(std::string& text) {
  return quoted(std::string_view(text));
}
inline std::string quoted(const char* text) {
  return quoted(std::string_view(text));
}

// One byte in single quotes with the same escapes (\' rather than \"), as
// a parser names a one-letter option.
std::string quotedChar(char c);

// Pads on the right with spaces to `width` characters (UTF-8 code points);
// longer texts are returned whole.
std::string padRight(std::string_view text, size_t width);

// "%.1f GB", "%.1f MB", "%.1f KB" on 1024-based units, or "%d bytes" below 1 KiB
// (zero and negative counts included).
std::string sizeText(int64_t bytes);

}  // namespace gantrix
