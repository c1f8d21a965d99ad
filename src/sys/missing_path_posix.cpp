/*
 * Asks stat, which follows links, so a dangling link counts as missing.
 */
#include <sys/stat.h>

#include <cerrno>

#include "sys/missing_path.h"

namespace gantrix {

bool isMissingPath(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace gantrix
