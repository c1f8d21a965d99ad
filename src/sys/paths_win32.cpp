#include "sys/paths.h"

#include <vector>

#include "sys/wide_text_win32.h"
#include "sys/windows_paths.h"

namespace gantrix {

std::string cleanPath(std::string_view path) {
  return windows::cleanPath(path);
}

std::string joinPath(std::string_view base, std::string_view element) {
  return windows::joinPath(base, element);
}

std::string absolutePath(std::string_view path) {
  if (windows::isAbsolute(path)) return cleanPath(path);
  // The system resolves "x", "\x" and "C:x" against the working directory of
  // the right drive, which only it knows.
  std::wstring wide = widen(path.empty() ? std::string_view(".") : path);
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) throwLastError();
    // On success the length leaves out the terminating null, so it is below the buffer size.
    // Otherwise it is the size needed with the null, which the resize uses for the next round.
    if (length < buffer.size()) return cleanPath(narrow({buffer.data(), length}));
    buffer.resize(length);
  }
}

// The system resolves each path: "C:x" against the working directory of its
// drive, which only it keeps.
std::string AbsolutePaths::operator()(std::string_view path) {
  return absolutePath(path);
}

std::string baseName(std::string_view path) {
  return windows::baseName(path);
}

std::string dirName(std::string_view path) {
  return windows::dirName(path);
}

std::string extension(std::string_view path) {
  return windows::extension(path);
}

std::string volumeName(std::string_view path) {
  return std::string(windows::volumeName(path));
}

}  // namespace gantrix
