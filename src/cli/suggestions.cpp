/*
 * Picks the child commands whose names resemble a mistyped one and words the hint for the error
 * message.
 */
#include "cli/suggestions.h"

#include "text/ascii_case.h"
#include "text/edit_distance.h"

namespace cli {
namespace {

constexpr size_t kMaxSuggestionDistance = 2;

}  // namespace

std::vector<std::string> suggestionsFor(const Command& command, std::string_view typed) {
  std::string prefix = gantrix::lowerASCII(typed);
  std::vector<std::string> names;
  for (const Command* child : childrenByName(command)) {
    if (!child->available()) continue;
    std::string name = child->name();
    // The distance counts a difference in case as an edit, while the prefix test ignores case:
    // "MED" still finds "media". An empty word is a prefix of every name, so it brings up all
    // available children.
    if (gantrix::editDistance(typed, name) <= kMaxSuggestionDistance ||
        gantrix::lowerASCII(name).starts_with(prefix)) {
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
