/*
 * Matches a plain scalar against one set of spellings per kind, and rewrites a classified scalar
 * as its canonical text. resolvePlain tries the spellings in turn and converts nothing;
 * canonicalScalar takes the kind and does the conversion, through intText for integers and through
 * parseFloat and floatText for floats. The conversions do not check the spelling again, so the
 * kind passed in has to be the one the text resolves to. Nothing is kept between calls.
 */
#include "manifest/yaml_scalar.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "text/value_text.h"

namespace gantrix {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isOctalDigit(char c) {
  return c >= '0' && c <= '7';
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

template <class Predicate>
bool allOf(std::string_view text, Predicate predicate) {
  // Without this a bare "0x", "0o" or "+" would count as an integer with no digits.
  if (text.empty()) return false;
  for (char c : text)
    if (!predicate(c)) return false;
  return true;
}

// The core schema's spellings: lower case, capitalised and upper case.
bool oneOf(std::string_view text, std::initializer_list<std::string_view> spellings) {
  for (std::string_view spelling : spellings)
    if (text == spelling) return true;
  return false;
}

std::string_view withoutSign(std::string_view text) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  return text;
}

bool isNullText(std::string_view text) {
  return text.empty() || text == "~" || oneOf(text, {"null", "Null", "NULL"});
}

bool isBoolText(std::string_view text) {
  return oneOf(text, {"true", "True", "TRUE", "false", "False", "FALSE"});
}

bool isIntText(std::string_view text) {
  if (text.starts_with("0o")) return allOf(text.substr(2), isOctalDigit);
  if (text.starts_with("0x")) return allOf(text.substr(2), isHexDigit);
  // A sign is accepted only before decimal digits: "-12" is an integer, while "-0x1F" fails here
  // and ends up as a text.
  return allOf(withoutSign(text), isDigit);
}

bool isInfinity(std::string_view text) {
  return oneOf(text, {".inf", ".Inf", ".INF"});
}
bool isNaN(std::string_view text) {
  return oneOf(text, {".nan", ".NaN", ".NAN"});
}

// A sign may stand before an infinity but not before a NaN, so "-.nan" resolves as a text.
bool isSpecialFloat(std::string_view text) {
  return isInfinity(withoutSign(text)) || isNaN(text);
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool isDecimalFloat(std::string_view text) {
  std::string_view rest = withoutSign(text);
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < rest.size() && isDigit(rest[i])) ++i;
    return i - start;
  };
  size_t whole = digits();
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    // digits() has to come first because it also moves i past the fraction: with the operands
    // swapped, "1.5" would stop at the 5 and be refused. "1." passes on its whole digit, "." alone
    // fails.
    if (digits() == 0 && whole == 0) return false;
  } else if (whole == 0) {
    return false;
  }
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '-' || rest[i] == '+')) ++i;
    if (digits() == 0) return false;
  }
  return i == rest.size();
}

std::string floatText(double value) {
  if (std::isnan(value)) return ".nan";
  if (std::isinf(value)) return value < 0 ? "-.inf" : ".inf";
  // "-0" would read back as the integer 0; the fraction keeps the sign.
  if (value == 0 && std::signbit(value)) return "-0.0";
  return numberText(value);
}

double parseFloat(std::string_view text) {
  // The copy gives strtod the terminated string it needs, which a view does not promise. The sign
  // is put back at the end, so "-.inf" matches the unsigned spellings and "-0.0" stays a negative
  // zero.
  std::string rest(withoutSign(text));
  bool negative = !text.empty() && text[0] == '-';
  double value;
  if (isInfinity(rest))
    value = std::numeric_limits<double>::infinity();
  else if (isNaN(rest))
    value = std::numeric_limits<double>::quiet_NaN();
  else
    value = std::strtod(rest.c_str(), nullptr);  // overflow gives HUGE_VAL
  return negative ? -value : value;
}

// Digits in a base too large for 64 bits: their value as a double.
double digitsValue(std::string_view digits, int base) {
  double value = 0;
  for (char c : digits) {
    // Setting bit 0x20 lowers a letter, so 'F' and 'f' both give 15.
    int digit = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * base + digit;
  }
  return value;
}

std::string intText(std::string_view text) {
  int base = 10;
  std::string_view digits = withoutSign(text);
  if (text.starts_with("0o")) base = 8, digits = text.substr(2);
  if (text.starts_with("0x")) base = 16, digits = text.substr(2);
  bool negative = !text.empty() && text[0] == '-';
  uint64_t magnitude = 0;
  auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  (void)end;
  // The digits overflowed 64 bits: 18446744073709551616, one past the largest, goes through a
  // double and gets a float's text.
  if (error != std::errc()) {
    double value =
        base == 10 ? std::strtod(std::string(digits).c_str(), nullptr) : digitsValue(digits, base);
    return floatText(negative ? -value : value);
  }
  if (!negative) return std::to_string(magnitude);
  // Negative integers stay exact down to -9223372036854775808, whose magnitude is 2^63; anything
  // lower goes through a double.
  if (magnitude <= uint64_t{1} << 63) {
    if (magnitude == 0) return "0";
    return "-" + std::to_string(magnitude);
  }
  return floatText(-static_cast<double>(magnitude));
}

}  // namespace

YAMLKind resolvePlain(std::string_view text) {
  // Every form but a text starts with one of these: a path or a name is
  // known for a text by its first character.
  constexpr std::string_view kFormStarts = "~nNtTfF+-.0123456789";
  // The empty text must get past this test to be found null. A spelling added to the checks below
  // needs its first character in the list above.
  if (!text.empty() && kFormStarts.find(text[0]) == std::string_view::npos) return YAMLKind::String;
  if (isNullText(text)) return YAMLKind::Null;
  if (isBoolText(text)) return YAMLKind::Bool;
  // Integers are tried before floats because isDecimalFloat accepts bare digits such as "12" too.
  if (isIntText(text)) return YAMLKind::Int;
  if (isSpecialFloat(text) || isDecimalFloat(text)) return YAMLKind::Float;
  return YAMLKind::String;
}

std::string canonicalScalar(YAMLKind kind, std::string_view text) {
  switch (kind) {
    case YAMLKind::Null:
      return "null";
    case YAMLKind::Bool:
      return (text.empty() || text[0] == 't' || text[0] == 'T') ? "true" : "false";
    case YAMLKind::Int:
      return intText(text);
    case YAMLKind::Float:
      return floatText(parseFloat(text));
    default:
      return std::string(text);
  }
}

bool isLegacyNonText(std::string_view text) {
  static constexpr std::array<std::string_view, 18> kWords = {
      "y",  "Y",  "n",  "N",  "yes", "Yes", "YES", "no", "No",
      "NO", "on", "On", "ON", "off", "Off", "OFF", "<<", "="};
  for (std::string_view word : kWords)
    if (text == word) return true;
  return false;
}

}  // namespace gantrix
