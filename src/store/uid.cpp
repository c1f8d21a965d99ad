/*
 * Judges a trimmed view and leaves the caller's text as it was, so a caller must trim what it
 * sends.
 */
#include "store/uid.h"

#include <regex>
#include <string>

#include "text/trim.h"

namespace gantrix {

bool validUID(std::string_view text) {
  static const std::regex uidPattern(
      "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
  std::string_view trimmed = trimSpace(text);
  return std::regex_match(trimmed.begin(), trimmed.end(), uidPattern);
}

}  // namespace gantrix
