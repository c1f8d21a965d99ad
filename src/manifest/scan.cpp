#include "manifest/scan.h"

#include <array>
#include <functional>
#include <string_view>

#include "core/error.h"
#include "sys/file_handle.h"
#include "sys/paths.h"
#include "sys/walk.h"
#include "text/ascii_case.h"

namespace gantrix {
namespace {

// The extension is lowered before the comparison, so photo.PNG matches; the table must therefore
// stay in lower case.
bool isImageName(const std::string& path) {
  static constexpr std::array<std::string_view, 7> kExtensions = {".png",  ".jpg", ".jpeg", ".gif",
                                                                  ".webp", ".bmp", ".svg"};
  std::string ext = lowerASCII(extension(path));
  for (std::string_view known : kExtensions)
    if (ext == known) return true;
  return false;
}

// The directory itself may be a link to one; links below it are never followed.
void requireDirectory(const std::string& directory) {
  FileInfo info;
  try {
    info = fileInfo(directory);
  } catch (const Error& error) {
    throw error.wrapped("directory does not exist: ");
  }
  if (!info.directory) throw plainError("path is not a directory: " + directory);
}

std::vector<std::string> scan(const std::string& directory,
                              const std::function<bool(const std::string&)>& wanted) {
  // Checked before the walk, so that a missing path or a plain file gets its own message rather
  // than the scanning one.
  requireDirectory(directory);
  std::vector<std::string> paths;
  try {
    walkTree(directory, [&](const WalkEntry& entry) {
      if (!entry.directory && wanted(entry.path)) paths.push_back(entry.path);
    });
  } catch (const Error& error) {
    throw error.wrapped("error scanning directory: ");
  }
  return paths;
}

}  // namespace

std::vector<std::string> scanImageDirectory(const std::string& directory) {
  return scan(directory, isImageName);
}

std::vector<std::string> scanFileDirectory(const std::string& directory) {
  return scan(directory, [](const std::string&) { return true; });
}

}  // namespace gantrix
