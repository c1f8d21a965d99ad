/*
 * Turns option text into booleans and integers. Text that does not fit goes through failParsing,
 * which quotes it in full and throws, so both parse functions return only valid values.
 */
#include "cli/values.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "text/value_text.h"

namespace cli {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

[[noreturn]] void failParsing(std::string_view text, std::string_view why) {
  throw std::invalid_argument("parsing " + gantrix::quoted(text) + ": " + std::string(why));
}

}  // namespace

std::optional<bool> booleanValue(std::string_view text) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

bool parseBoolean(std::string_view text) {
  std::optional<bool> value = booleanValue(text);
  if (!value) failParsing(text, "invalid syntax");
  return *value;
}

// Decimal only, on purpose: a leading zero does not switch to octal, so a
// position typed as 08 means eight.
int64_t parseInteger(std::string_view text, int64_t min, int64_t max) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // Rules out empty text, a lone sign and a double sign such as "+-5". It also guarantees that
  // text.front() below has a character to read.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) {
    failParsing(text, "invalid syntax");
  }
  // from_chars takes a minus sign but not a plus sign.
  std::string_view number = text.front() == '+' ? digits : text;
  int64_t value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A number too big for int64_t leaves `value` at 0, which may lie within the limits, so the
  // error code has to be tested too. Both cases give the same message.
  if (error == std::errc::result_out_of_range || value < min || value > max) {
    failParsing(text, "value out of range");
  }
  if (error != std::errc() || end != number.data() + number.size()) {
    failParsing(text, "invalid syntax");
  }
  return value;
}

}  // namespace cli
