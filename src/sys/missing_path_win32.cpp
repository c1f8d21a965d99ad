#include "sys/missing_path.h"

#include "sys/wide_text_win32.h"

namespace gantrix {

// Windows tells a missing file from a missing parent; POSIX calls both ENOENT.
bool isMissingPath(const std::string& path) {
  if (GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace gantrix
