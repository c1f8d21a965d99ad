/*
 * Fills script templates by plain text replacement, first of the program marker and then of the
 * name marker.
 */
#include "cli/script_text.h"

#include <algorithm>
#include <cctype>

namespace cli {
namespace {

std::string identifier(std::string name) {
  // The unsigned char parameter matters: isalnum is undefined for negative values.
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0 && c != '_'; },
      '_');
  return name;
}

std::string replaced(std::string_view text, std::string_view marker, const std::string& value) {
  std::string result;
  for (size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker)) {
    result.append(text.substr(0, at)).append(value);
    // Moving past the marker keeps the inserted value from being searched again within this call.
    text.remove_prefix(at + marker.size());
  }
  return result.append(text);
}

}  // namespace

std::string fillScript(std::string_view script, const std::string& program) {
  return replaced(replaced(script, "@PROGRAM@", program), "@NAME@", identifier(program));
}

}  // namespace cli
