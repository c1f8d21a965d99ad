#include "manifest/yaml_style.h"

#include <cstdint>

#include <fmt/format.h>

#include "manifest/yaml_scalar.h"
#include "text/utf8.h"

namespace gantrix {
namespace {

// Characters that no plain, single-quoted or literal scalar may carry as they
// are, or that some readers take for line breaks or a byte-order mark.
bool needsEscape(char32_t code) {
  // Literal blocks carry line breaks as they are; doubleQuoted tests for them separately.
  if (code == '\n') return false;
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
         code == 0xFEFF || code == 0xFFFE || code == 0xFFFF;
}

bool anyNeedsEscape(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    // Printable ASCII, nearly every byte of a manifest, never needs one.
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++pos;
      continue;
    }
    utf8::Rune rune = utf8::decode(text, pos);
    if (rune.valid && needsEscape(rune.value)) return true;
    pos += rune.width;
  }
  return false;
}

bool readsAsNonText(std::string_view text) {
  return text.empty() || resolvePlain(text) != YAMLKind::String || isLegacyNonText(text);
}

bool isSpace(char c) {
  return c == ' ';
}

// The characters that mean something when a plain scalar starts with them.
bool startsWithIndicator(std::string_view text) {
  constexpr std::string_view kAlways = ",[]{}#&*!|>'\"%@`?:";
  if (kAlways.find(text[0]) != std::string_view::npos) return true;
  // "-x" is a text, "- x" and "-" alone begin a list item.
  if (text[0] == '-') return text.size() == 1 || isSpace(text[1]);
  return false;
}

// The text must not be empty, since its first and last characters are read unchecked. valueStyle
// ensures this: empty text resolves to null and is quoted before this test.
bool plainAllowed(std::string_view text) {
  if (startsWithIndicator(text)) return false;
  if (text.starts_with("---") || text.starts_with("...")) return false;
  if (isSpace(text.front()) || isSpace(text.back())) return false;
  // A colon matters at the end or before a space, and # after a space, so a:b and a#b stay plain.
  if (text.back() == ':') return false;
  return text.find(": ") == std::string_view::npos && text.find(" #") == std::string_view::npos;
}

bool onlyLineBreaks(std::string_view text) {
  return text.find_first_not_of('\n') == std::string_view::npos;
}

void appendEscape(std::string& out, char32_t code) {
  switch (code) {
    case 0:
      out += "\\0";
      return;
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    case 0x1B:
      out += "\\e";
      return;
    default:
      break;
  }
  // \u above ASCII, never \N or \_: yaml-cpp 0.7 stores those two as single
  // bytes instead of UTF-8.
  if (code < 0x80)
    out += fmt::format("\\x{:02X}", static_cast<uint32_t>(code));
  else
    out += fmt::format("\\u{:04X}", static_cast<uint32_t>(code));
}

}  // namespace

ScalarStyle valueStyle(std::string_view text) {
  // Only double quotes allow escapes, so this outranks the literal style: a text with both a tab
  // and a line break is double-quoted.
  if (anyNeedsEscape(text)) return ScalarStyle::DoubleQuoted;
  if (text.find('\n') != std::string_view::npos)
    return onlyLineBreaks(text) ? ScalarStyle::DoubleQuoted : ScalarStyle::Literal;
  if (readsAsNonText(text)) return ScalarStyle::DoubleQuoted;
  if (!plainAllowed(text)) return ScalarStyle::SingleQuoted;
  return ScalarStyle::Plain;
}

// A literal block cannot be a simple key, so a key with line breaks goes on one line with \n
// escapes.
ScalarStyle keyStyle(std::string_view text) {
  ScalarStyle style = valueStyle(text);
  return style == ScalarStyle::Literal ? ScalarStyle::DoubleQuoted : style;
}

// Doubling the quote is this style's sole escape: it's becomes 'it''s'.
std::string singleQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string doubleQuoted(std::string_view text) {
  std::string out = "\"";
  for (size_t pos = 0; pos < text.size();) {
    utf8::Rune rune = utf8::decode(text, pos);
    char32_t code = rune.value;
    // Undecodable bytes are copied unchanged, since they have no code point to escape.
    if (!rune.valid) {
      out.append(text.substr(pos, rune.width));
    } else if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code == '\n' || needsEscape(code)) {
      appendEscape(out, code);
    } else {
      out.append(text.substr(pos, rune.width));
    }
    pos += rune.width;
  }
  return out + "\"";
}

}  // namespace gantrix
