// White-space trimming as every check of user input does it.
#pragma once

#include <string>
#include <string_view>

namespace gantrix {

// ASCII white space (space, \t, \n, \v, \f, \r) removed from both ends.
inline std::string_view trimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace gantrix
