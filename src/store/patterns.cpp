/*
 * Each pattern is a function-local static, compiled on the first call and shared by reference
 * afterwards.
 */
#include "store/patterns.h"

namespace gantrix {

const std::regex& channelPattern() {
  static const std::regex pattern("^[a-z0-9][a-z0-9_-]{0,31}$");
  return pattern;
}

// "4.2.1-rc.1" matches; "1.2.3.4.5" has a number too many and "4.2-RC" an upper-case suffix.
const std::regex& engineVersionPattern() {
  // [0-9] rather than \d: only ASCII digits.
  static const std::regex pattern("^[0-9]+(\\.[0-9]+){0,3}(-[a-z0-9.]+)?$");
  return pattern;
}

const std::regex& appIDPattern() {
  static const std::regex pattern("^[a-z0-9][a-z0-9-]{0,31}$");
  return pattern;
}

bool matchesWhole(const std::regex& pattern, std::string_view text) {
  return std::regex_match(text.begin(), text.end(), pattern);
}

}  // namespace gantrix
