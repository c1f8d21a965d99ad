#include "sys/temp_file.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/environment.h"
#include "sys/paths.h"
#include "sys/wide_text_win32.h"

namespace gantrix {
namespace {

// The registry that the console control handler reads. The handler runs on
// a thread of its own while the owners may be mid-update, so the paths are
// kept as copies in fixed storage behind lock-free flags, ready to pass to
// the system as they are.
constexpr int kSlots = 32;
constexpr size_t kMaxPath = 4096;
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  wchar_t path[kMaxPath];
};

Slot registry[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

// Ctrl-C, Ctrl-Break and closing the console window end the process; the
// live files go first. Their handles are open with delete sharing, so each
// is gone once the process's handles close. The process then ends at once
// with the status Windows gives an interrupted program: an orderly exit
// would run static destructors under the feet of the threads still working,
// and left to the default handler the status is not always that one.
BOOL WINAPI removeLiveFiles(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  for (Slot& slot : registry) {
    if (slot.state.load() == kLive) DeleteFileW(slot.path);
  }
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

// -1 when the registry is full or the path too long; the guard still removes
// the file on every ordinary way out.
int registerPath(const std::wstring& path) {
  if (path.size() >= kMaxPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!registry[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(registry[i].path, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    registry[i].state.store(kLive);
    return i;
  }
  return -1;
}

void unregisterPath(int slot) {
  if (slot >= 0) registry[slot].state.store(kFree);
}

// Each thread draws from its own generator, so names may be made anywhere.
std::string randomDecimal() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::to_string(generator());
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

TempFile TempFile::create(std::string_view pattern) {
  return create(pattern, randomDecimal);
}

TempFile TempFile::create(std::string_view pattern, const std::function<std::string()>& number) {
  std::string dir = temporaryDirectory();
  size_t star = pattern.rfind('*');
  std::string prefix(pattern.substr(0, star));
  std::string suffix = star == std::string_view::npos ? "" : std::string(pattern.substr(star + 1));
  DWORD lastError = ERROR_SUCCESS;
  // Collisions are rare; the bound only stops a directory that refuses every name.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string path = joinPath(dir, prefix + number() + suffix);
    std::wstring widePath = systemPath(path);
    // CREATE_NEW never opens a name that exists; the directory's inherited
    // access list keeps the file to its owner, as mode 0600 does.
    HANDLE handle = CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      TempFile temp;
      temp.file_ = FileHandle(reinterpret_cast<NativeHandle>(handle));
      temp.path_ = std::move(path);
      temp.slot_ = registerPath(widePath);
      return temp;
    }
    lastError = GetLastError();
    if (lastError != ERROR_FILE_EXISTS && lastError != ERROR_ALREADY_EXISTS) break;
  }
  throw plainError(fmt::format("cannot create a temporary file {} in {}: {}", pattern, dir,
                               errorText(lastError)));
}

TempFile::~TempFile() {
  remove();
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      slot_(std::exchange(other.slot_, -1)) {
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
    file_ = std::move(other.file_);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void TempFile::remove() noexcept {
  file_ = FileHandle();
  if (!path_.empty()) DeleteFileW(systemPath(path_).c_str());
  // Unregistered only after the delete: an interrupt in between finds the
  // path already gone, which is harmless, while the reverse order could leak it.
  unregisterPath(std::exchange(slot_, -1));
  path_.clear();
}

}  // namespace gantrix
