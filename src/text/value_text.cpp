/*
 * Builds display text for JSON values by recursion: valueText starts an empty string, appendValue
 * chooses the form by type, and arrays and objects call it again for their elements, all appending
 * to that one string. Strings and keys pass through terminalText, numbers through numberText.
 * padRight stands apart and measures in code points, not bytes.
 */
#include "text/value_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "text/float_text.h"
#include "text/terminal_text.h"
#include "text/utf8.h"

namespace gantrix {
namespace {

void appendValue(std::string& out, const Json& value);

void appendArray(std::string& out, const Json& array) {
  out += '[';
  bool first = true;
  for (const Json& element : array) {
    if (!first) out += ' ';
    first = false;
    appendValue(out, element);
  }
  out += ']';
}

// Members in sorted key order whatever order the object stores them in:
// records we build keep their declared order, the text never does.
void appendObject(std::string& out, const Json& object) {
  // Views and pointers into the object, so sorting moves no subtree; the object must stay
  // unchanged until the loop below is done.
  std::vector<std::pair<std::string_view, const Json*>> members;
  for (auto it = object.begin(); it != object.end(); ++it) {
    members.emplace_back(it.key(), &it.value());
  }
  std::sort(members.begin(), members.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  out += "map[";
  bool first = true;
  for (const auto& [key, member] : members) {
    if (!first) out += ' ';
    first = false;
    out += terminalText(key);
    out += ':';
    appendValue(out, *member);
  }
  out += ']';
}

void appendValue(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      out += terminalText(value.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // Integers take the double path too: 1000000 prints as 1e+06, and beyond 2^53 neighbouring
      // integers can print alike.
      out += numberText(value.get<double>());
      break;
    case Json::value_t::array:
      appendArray(out, value);
      break;
    case Json::value_t::object:
      appendObject(out, value);
      break;
    default:
      out += "<nil>";
  }
}

}  // namespace

std::string valueText(const Json& value) {
  std::string out;
  appendValue(out, value);
  return out;
}

std::string numberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  int exponent = floattext::decimalExponent(value);
  // 123456 has exponent 5 and stays in fixed form; 1234567 has exponent 6 and becomes
  // 1.234567e+06.
  if (exponent < -4 || exponent >= 6) return floattext::exponent(value);
  return floattext::fixed(value);
}

std::string padRight(std::string_view text, size_t width) {
  std::string out(text);
  size_t length = utf8::count(text);
  // Both are unsigned, so without the check width - length would wrap around for a longer text.
  if (length < width) out.append(width - length, ' ');
  return out;
}

}  // namespace gantrix
