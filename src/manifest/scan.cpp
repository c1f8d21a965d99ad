#include "manifest/scan.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "core/error.h"
#include "sys/paths.h"
#include "sys/walk.h"

namespace gantrix {
namespace {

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
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(directory, error);
  if (error) throw plainError("directory does not exist: " + error.message());
  if (!std::filesystem::is_directory(status))
    throw plainError("path is not a directory: " + directory);
}

std::vector<std::string> scan(const std::string& directory,
                              const std::function<bool(const std::string&)>& wanted) {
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
