/*
 * Checks path text against Windows naming rules without asking the system. pathProblem strips the
 * volume, cuts the rest at separators and passes the pieces in turn to nameProblem; an empty
 * answer lets the walk go on, and the first sentence ends it.
 */
#include "sys/windows_names.h"

#include <array>

#include <fmt/format.h>

#include "sys/windows_paths.h"

namespace gantrix::windows {
namespace {

constexpr std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
constexpr std::array<std::string_view, 2> kNumberedDevices = {"com", "lpt"};

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The device names hold with any extension and with spaces before it:
// "nul.txt" and "COM1 .log" are devices too.
bool isDeviceName(std::string_view element) {
  // Without a dot, find gives npos and the whole element is kept. "COM1 .log" becomes "com1 ",
  // whose space the next loop drops.
  std::string stem = lowered(element.substr(0, element.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (std::string_view device : kDevices)
    if (stem == device) return true;
  // "com1" to "com9" match, "com0" and "com10" do not; the size test must precede stem[3].
  for (std::string_view device : kNumberedDevices)
    if (stem.size() == 4 && stem.starts_with(device) && stem[3] >= '1' && stem[3] <= '9')
      return true;
  return false;
}

bool isForbidden(char c) {
  // The cast keeps UTF-8 bytes from 0x80 up from counting as controls where char is signed.
  return static_cast<unsigned char>(c) < 0x20 ||
         std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
}

}  // namespace

std::string nameProblem(std::string_view element) {
  // Both end in a dot, so they must pass before the trailing-dot test.
  if (element == "." || element == "..") return {};
  for (char c : element)
    if (isForbidden(c))
      return fmt::format("\"{}\" holds a character Windows does not allow in names", element);
  if (isDeviceName(element)) return fmt::format("\"{}\" is a device name on Windows", element);
  if (!element.empty() && (element.back() == '.' || element.back() == ' '))
    return fmt::format("\"{}\" ends in a dot or a space, which Windows drops", element);
  return {};
}

std::string pathProblem(std::string_view path) {
  // The colon of "C:" would otherwise be reported as a forbidden character.
  path.remove_prefix(volumeName(path).size());
  for (size_t start = 0; start < path.size();) {
    size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (std::string problem = nameProblem(path.substr(start, end - start)); !problem.empty())
      return problem;
    start = end + 1;
  }
  return {};
}

}  // namespace gantrix::windows
