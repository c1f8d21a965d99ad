/*
 * Rewrites a string so that control characters and stray bytes come out as visible escapes. Both
 * public functions run the same scan, escaped(), and differ only in whether line feeds and tabs
 * pass through. The scan copies printable ASCII directly and sends the rest through utf8::decode,
 * whose width moves the position on.
 */
#include "text/terminal_text.h"

#include "text/hex_escape.h"
#include "text/utf8.h"

namespace gantrix {
namespace {

bool isControl(char32_t value) {
  return value < 0x20 || value == 0x7F || (value >= 0x80 && value <= 0x9F);
}

void appendControl(std::string& out, char32_t value) {
  switch (value) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      if (value < 0x80)
        appendHexEscape(out, "\\x", value, 2);
      else
        appendHexEscape(out, "\\u", value, 4);
  }
}

std::string escaped(std::string_view text, bool keepLayout) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x7F) {  // the common case, no decoding needed
      out += text[pos++];
      continue;
    }
    utf8::Rune rune = utf8::decode(text, pos);
    // An invalid rune has width 1, so only this byte is escaped: C3 followed by 'A' gives \xc3A.
    if (!rune.valid)
      appendHexEscape(out, "\\x", byte, 2);
    else if (isControl(rune.value) && !(keepLayout && (rune.value == '\n' || rune.value == '\t')))
      appendControl(out, rune.value);
    else
      out.append(text.substr(pos, rune.width));
    pos += rune.width;
  }
  return out;
}

}  // namespace

std::string terminalText(std::string_view text) {
  return escaped(text, false);
}

std::string terminalLines(std::string_view text) {
  return escaped(text, true);
}

}  // namespace gantrix
