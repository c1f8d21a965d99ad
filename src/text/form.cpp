/*
 * Escapes text byte by byte for URLs. formEscape and pathEscape keep the same bytes and share one
 * percent form, differing over spaces and dot segments; formEncode builds its pairs with
 * formEscape.
 */
#include "text/form.h"

namespace gantrix {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// The byte must be unsigned so that both halves index kHex within 0 to 15: 0xC3 gives "%C3".
void appendPercent(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

}  // namespace

std::string formEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte))
      out += c;
    else if (c == ' ')
      out += '+';
    else
      appendPercent(out, byte);
  }
  return out;
}

std::string pathEscape(std::string_view segment) {
  // "." and ".." are unreserved yet would move the request to another path
  // once the URL is normalised, so as whole segments they are escaped too.
  if (segment == "." || segment == "..") return segment.size() == 1 ? "%2E" : "%2E%2E";
  std::string out;
  out.reserve(segment.size());
  for (char c : segment) {
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte))
      out += c;
    else
      appendPercent(out, byte);
  }
  return out;
}

std::string formEncode(const FormValues& values) {
  std::string out;
  // A key with an empty list writes nothing, while an empty value still writes "key=".
  for (const auto& [key, list] : values) {
    for (const std::string& value : list) {
      // Even an empty key and value leave "=", so a non-empty `out` means a pair came before.
      if (!out.empty()) out += '&';
      out += formEscape(key);
      out += '=';
      out += formEscape(value);
    }
  }
  return out;
}

}  // namespace gantrix
