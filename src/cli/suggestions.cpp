/*
 * Finds command names close to a mistyped one and formats them for an error message.
 * suggestionsFor keeps a child that passes either of two tests, edit distance or prefix, and
 * suggestionText turns the resulting names into lines.
 */
#include "cli/suggestions.h"

#include <algorithm>
#include <numeric>

namespace cli {
namespace {

constexpr size_t kMaxSuggestionDistance = 2;

std::string lowered(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lower;
}

}  // namespace

size_t editDistance(std::string_view a, std::string_view b) {
  std::string from = lowered(a);
  std::string to = lowered(b);
  // One row of the classic table: row[j] is the distance from the prefix of
  // `from` read so far to the first j bytes of `to`.
  std::vector<size_t> row(to.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= from.size(); ++i) {
    // Holds the previous row's value at j - 1, which row[j - 1] has already overwritten.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= to.size(); ++j) {
      size_t substitution = diagonal + (from[i - 1] == to[j - 1] ? 0 : 1);
      diagonal = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
    }
  }
  // The row has at least one cell, so an empty `to` works and gives the length of `from`.
  return row.back();
}

std::vector<std::string> suggestionsFor(const Command& command, std::string_view typed) {
  std::string prefix = lowered(typed);
  std::vector<std::string> names;
  for (const Command* child : childrenByName(command)) {
    if (!child->available()) continue;
    std::string name = child->name();
    // The prefix test catches short beginnings: "me" is 3 insertions from "media", too far by
    // distance. An empty `typed` is a prefix of every name.
    if (editDistance(typed, name) <= kMaxSuggestionDistance || lowered(name).starts_with(prefix)) {
      names.push_back(name);
    }
  }
  return names;
}

std::string suggestionText(const std::vector<std::string>& suggestions) {
  if (suggestions.empty()) return "";
  std::string text = "\n\nDid you mean this?\n";
  for (const std::string& name : suggestions) text += "\t" + name + "\n";
  return text;
}

}  // namespace cli
