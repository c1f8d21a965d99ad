#include "sys/windows_file_mode.h"

#include <array>
#include <string>

#include "sys/mode_bits.h"
#include "sys/paths.h"
#include "sys/windows_paths.h"
#include "text/ascii_case.h"

namespace gantrix::windows {
namespace {

constexpr std::array<std::string_view, 5> kRunnableExtensions = {".exe", ".com", ".bat", ".cmd",
                                                                 ".sh"};

bool isRunnable(std::string_view name) {
  // Just the last extension counts: "run.sh.txt" gives ".txt" and is not runnable.
  std::string ext = lowerASCII(extension(name));
  for (std::string_view runnable : kRunnableExtensions)
    if (ext == runnable) return true;
  return false;
}

}  // namespace

uint32_t fileMode(bool directory, bool readOnly, std::string_view name) {
  uint32_t mode = directory          ? (mode::kDirectory | 0755)
                  : isRunnable(name) ? (mode::kRegular | 0755)
                                     : (mode::kRegular | 0644);
  // Clears the write bit for owner, group and others: 0755 becomes 0555.
  if (readOnly) mode &= ~uint32_t{0222};
  return mode;
}

}  // namespace gantrix::windows
