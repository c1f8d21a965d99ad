#include "text/float_text.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace gantrix::floattext {
namespace {

// Large enough for any double in exponent notation.
using Buffer = std::array<char, 64>;

std::string format(double value, std::chars_format notation) {
  Buffer buffer;
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, notation);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

// Laid out from the shortest digits rather than asked of to_chars in fixed
// notation: that one prints large integers exactly (123456789012345683968)
// where the shortest digits padded with zeros (123456789012345680000) are
// what reads back the same and what people expect.
std::string fixed(double value) {
  std::string scientific = exponent(value);
  size_t e = scientific.find('e');
  bool negative = scientific[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  int power = std::atoi(scientific.c_str() + e + 1);
  std::string out = negative ? "-" : "";
  if (power < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-power - 1), '0');
    out += digits;
    return out;
  }
  size_t integerDigits = static_cast<size_t>(power) + 1;
  if (digits.size() <= integerDigits) {
    out += digits;
    out.append(integerDigits - digits.size(), '0');
  } else {
    out.append(digits, 0, integerDigits);
    out += '.';
    out.append(digits, integerDigits);
  }
  return out;
}

std::string exponent(double value) {
  return format(value, std::chars_format::scientific);
}

int decimalExponent(double value) {
  std::string text = exponent(value);
  return std::atoi(text.c_str() + text.find('e') + 1);
}

}  // namespace gantrix::floattext
