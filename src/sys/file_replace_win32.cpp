#include "core/error.h"
#include "sys/file_replace_system.h"
#include "sys/wide_text_win32.h"

namespace gantrix::replace_system {

std::string replacedFile(const std::string& path) {
  return path;
}

// Windows keeps no permission bits beyond read-only, and a read-only file
// refuses to be replaced, as it refuses to be overwritten.
std::optional<FileHandle> createFor(const std::string& temp, const std::string&) {
  HANDLE handle = CreateFileW(systemPath(temp).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return FileHandle(reinterpret_cast<NativeHandle>(handle));
  DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
  throwError(error);
}

void commit(FileHandle& file, const std::string& temp, const std::string& target) {
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(file.native()))) throwLastError();
  file.close();
  if (!MoveFileExW(systemPath(temp).c_str(), systemPath(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throwLastError();
}

}  // namespace gantrix::replace_system
