/*
 * Answers whether a name is in the store's vocabulary, with no state and no normalising. Operating
 * systems and architectures are looked up in fixed lists, channels and app ids share one character
 * rule, and engine versions are parsed piece by piece. Comparison is exact, so "Linux" is refused
 * where "linux" is accepted.
 */
#include "judge/store_vocabulary.h"

#include <algorithm>
#include <array>

namespace devstore {
namespace {

constexpr std::array<std::string_view, 7> kOS = {"windows", "macos", "linux", "android",
                                                 "ios",     "web",   "any"};
constexpr std::array<std::string_view, 8> kArch = {"x86_64", "x86",       "arm64",  "arm32",
                                                   "arm",    "universal", "wasm32", "wasm"};
constexpr size_t kMaxNameLength = 32;
constexpr int kMaxVersionNumbers = 4;

bool isLowerOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A short name: a letter or digit first, then letters, digits or `extra`.
bool isShortName(std::string_view name, std::string_view extra) {
  // The empty test has to stand before name[0] is read. `extra` is not allowed in front, so
  // "-beta" fails while "beta-" passes.
  if (name.empty() || name.size() > kMaxNameLength || !isLowerOrDigit(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [extra](char c) {
    return isLowerOrDigit(c) || extra.find(c) != std::string_view::npos;
  });
}

}  // namespace

bool isKnownOS(std::string_view os) {
  return std::find(kOS.begin(), kOS.end(), os) != kOS.end();
}

bool isKnownArch(std::string_view arch) {
  return std::find(kArch.begin(), kArch.end(), arch) != kArch.end();
}

bool isChannelName(std::string_view channel) {
  return isShortName(channel, "-_");
}

bool isAppID(std::string_view app) {
  return isShortName(app, "-");
}

bool isEngineVersion(std::string_view version) {
  // Only the first dash splits: "5.1.0-beta.2" gives "5.1.0" and "beta.2". A second dash lands in
  // the suffix and is refused there. Without a dash, npos makes substr take the whole text.
  size_t dash = version.find('-');
  std::string_view numbers = version.substr(0, dash);
  if (dash != std::string_view::npos) {
    std::string_view suffix = version.substr(dash + 1);
    if (suffix.empty() || !std::all_of(suffix.begin(), suffix.end(),
                                       [](char c) { return isLowerOrDigit(c) || c == '.'; }))
      return false;
  }
  int count = 0;
  size_t at = 0;
  for (;;) {
    size_t end = numbers.find('.', at);
    std::string_view number = numbers.substr(at, end == std::string_view::npos ? end : end - at);
    // An empty piece fails, which covers empty text, "4..3" and "4.". After a trailing dot `at`
    // equals the length, which substr accepts and answers with an empty view.
    if (number.empty() || !std::all_of(number.begin(), number.end(), isDigit)) return false;
    // Counting before the end test means a fifth number is refused even when it is the last one.
    if (++count > kMaxVersionNumbers) return false;
    if (end == std::string_view::npos) return true;
    at = end + 1;
  }
}

}  // namespace devstore
