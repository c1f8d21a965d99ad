#include "sys/temp_file.h"

#include <mutex>
#include <vector>

#include "core/error.h"
#include "sys/environment.h"
#include "sys/live_file_registry.h"
#include "sys/paths.h"
#include "sys/temp_file_system.h"
#include "sys/wide_text_win32.h"

namespace gantrix {
namespace {

// Read by the console control handler, which runs on a thread of its own;
// the paths are kept as the system's delete call takes them.
LiveFileRegistry<wchar_t> registry;

// Ctrl-C, Ctrl-Break and closing the console window end the process; the
// live files go first. Their handles are open with delete sharing, so each
// is gone once the process's handles close. The process then ends at once
// with the status Windows gives an interrupted program: an orderly exit
// would run static destructors under the feet of the threads still working,
// and left to the default handler the status is not always that one.
BOOL WINAPI removeLiveFiles(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  registry.forEachLive([](const wchar_t* path) { DeleteFileW(path); });
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

}  // namespace

void installInterruptCleanup() {
  static std::once_flag once;
  std::call_once(once, [] { SetConsoleCtrlHandler(removeLiveFiles, TRUE); });
}

// TMPDIR first, as on every system; then where Windows keeps them (TMP,
// TEMP, the user's profile).
std::string temporaryDirectory() {
  if (auto dir = environmentVariable("TMPDIR"); dir && !dir->empty()) return *dir;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length == 0 || length >= buffer.size()) return ".";
  return cleanPath(narrow({buffer.data(), length}));
}

namespace temp_system {

// Windows has no file without a name; delete-on-close comes nearest.
std::optional<FileHandle> createUnnamed(const std::string&) {
  return std::nullopt;
}

// CREATE_NEW never opens a name that exists; the directory's inherited
// access list keeps the file to its owner, as mode 0600 does. Deleted on
// close, the file goes when its last handle closes, which a killed process's
// handles also do, so it never outlives the run.
std::optional<NewFile> createNew(const std::string& path, bool deleteOnClose) {
  DWORD flags = FILE_ATTRIBUTE_TEMPORARY | (deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0);
  HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, flags, nullptr);
  // A file deleted on close keeps its name until then.
  if (handle != INVALID_HANDLE_VALUE)
    return NewFile{.file = FileHandle(reinterpret_cast<NativeHandle>(handle))};
  DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
  throwError(error);
}

void deleteFile(const std::string& path) noexcept {
  try {
    DeleteFileW(systemPath(path).c_str());
  } catch (const Error&) {
    // Not even the path could be formed; nothing was created under it.
  }
}

int registerLive(const std::string& path) {
  return registry.add(systemPath(path));
}

void unregisterLive(int slot) noexcept {
  registry.remove(slot);
}

}  // namespace temp_system
}  // namespace gantrix
