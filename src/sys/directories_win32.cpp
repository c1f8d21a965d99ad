#include "sys/directories.h"

#include "core/error.h"
#include "sys/paths.h"
#include "sys/wide_text_win32.h"
#include "sys/windows_names.h"
#include "sys/windows_paths.h"

namespace gantrix {
namespace {

// An existing path says nothing about its kind: a file of that name must
// still fail, as "not a directory" does on POSIX.
void makeOne(const std::string& path) {
  std::wstring wide = systemPath(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return;
    error = ERROR_DIRECTORY;
  }
  throwError(error);
}

}  // namespace

// The permission bits of POSIX have no counterpart: a new directory takes
// the access list its parent passes on.
void makeDirectories(const std::string& path) {
  if (std::string problem = windows::pathProblem(path); !problem.empty()) throw plainError(problem);
  // Each prefix that ends before a separator, then the whole path; the
  // volume, the root and empty prefixes ("C:\", "a\\b") need no creating.
  size_t volume = windows::volumeName(path).size();
  for (size_t end = volume + 1; end < path.size(); ++end) {
    if (windows::isSeparator(path[end]) && !windows::isSeparator(path[end - 1]))
      makeOne(path.substr(0, end));
  }
  makeOne(path);
}

}  // namespace gantrix
