// The lexical part of cleaning a path, the same under the POSIX and the
// Windows rules; only what separates elements and what comes before the
// root differ.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gantrix {

// Appends the elements of `rest` (a path after any volume) joined by
// `separator`, with empty and "." elements dropped and "x/.." resolved; a
// ".." stays only at the front of a relative path. Returns how many
// elements it appended.
template <class IsSeparator>
size_t appendCleanElements(std::string& out, std::string_view rest, bool rooted,
                           IsSeparator isSeparator, char separator) {
  std::vector<std::string_view> kept;
  for (size_t start = 0; start <= rest.size();) {
    size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    std::string_view element = rest.substr(start, end - start);
    start = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (rooted) continue;  // nothing above the root
    }
    kept.push_back(element);
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += separator;
    out += kept[i];
  }
  return kept.size();
}

}  // namespace gantrix
