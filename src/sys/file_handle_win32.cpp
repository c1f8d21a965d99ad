#include "sys/file_handle.h"

#include <algorithm>
#include <utility>

#include "core/error.h"
#include "sys/wide_text_win32.h"
#include "sys/windows_file_mode.h"
#include "sys/windows_names.h"

namespace gantrix {
namespace {

// ReadFile and WriteFile take a DWORD count; larger requests go in rounds.
constexpr size_t kMaxTransfer = size_t{1} << 30;
// Small pieces are gathered into one write; a piece this large goes alone.
constexpr size_t kGatherBytes = size_t{1} << 20;

HANDLE handleOf(NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// FILETIME counts 100 ns ticks since 1601-01-01.
constexpr int64_t kTicksPerSecond = 10'000'000;

int64_t ticksOf(FILETIME time) {
  return static_cast<int64_t>(uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
}

int64_t unixSeconds(FILETIME time) {
  constexpr int64_t kEpochDifference = 11'644'473'600;
  return ticksOf(time) / kTicksPerSecond - kEpochDifference;
}

int32_t nanosecondsOf(FILETIME time) {
  return static_cast<int32_t>(ticksOf(time) % kTicksPerSecond * 100);
}

// Two questions to the open handle, which Windows answers from what it holds
// open; the name, which the walk or the caller already knows, is not asked for.
FileInfo infoOf(HANDLE handle, std::string_view name) {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
    throwLastError();
  bool directory = standard.Directory != FALSE;
  bool readOnly = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  FILETIME written{.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart),
                   .dwHighDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart >> 32)};
  return {.size = static_cast<int64_t>(standard.EndOfFile.QuadPart),
          .mode = windows::fileMode(directory, readOnly, name),
          .modified = unixSeconds(written),
          .modifiedNanoseconds = nanosecondsOf(written),
          .regular = !directory && (basic.FileAttributes & FILE_ATTRIBUTE_DEVICE) == 0,
          .directory = directory};
}

// Every file is shared for reading, writing and deleting, as POSIX files are:
// a temporary file can be deleted by the interrupt cleanup while it is open.
HANDLE openPath(const std::string& path, DWORD access, DWORD disposition) {
  if (std::string problem = windows::pathProblem(path); !problem.empty()) throw plainError(problem);
  // Directories open only with backup semantics; their info() then tells
  // the caller what it got, as on POSIX.
  HANDLE handle = CreateFileW(
      systemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throwLastError();
  return handle;
}

NativeHandle nativeOf(HANDLE handle) {
  return reinterpret_cast<NativeHandle>(handle);
}

}  // namespace

FileHandle FileHandle::openRead(const std::string& path) {
  return FileHandle(nativeOf(openPath(path, GENERIC_READ, OPEN_EXISTING)));
}

FileHandle FileHandle::createTruncate(const std::string& path) {
  return FileHandle(nativeOf(openPath(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS)));
}

FileHandle::~FileHandle() {
  if (handle_ != kNoHandle) CloseHandle(handleOf(handle_));
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) CloseHandle(handleOf(handle_));
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

size_t FileHandle::read(char* buffer, size_t capacity) {
  DWORD n = 0;
  if (!ReadFile(handleOf(handle_), buffer, static_cast<DWORD>(std::min(capacity, kMaxTransfer)), &n,
                nullptr)) {
    // The writer of a pipe closing is its end, as on POSIX.
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    throwLastError();
  }
  return n;
}

size_t FileHandle::readAt(char* buffer, size_t capacity, int64_t offset) {
  // A positioned read on a handle opened without overlapped I/O still moves
  // the file position; it is put back so the next read() goes on from there.
  LARGE_INTEGER position{}, none{};
  if (!SetFilePointerEx(handleOf(handle_), none, &position, FILE_CURRENT)) throwLastError();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD n = 0;
  BOOL done = ReadFile(handleOf(handle_), buffer,
                       static_cast<DWORD>(std::min(capacity, kMaxTransfer)), &n, &at);
  DWORD error = done ? ERROR_SUCCESS : GetLastError();
  if (!SetFilePointerEx(handleOf(handle_), position, nullptr, FILE_BEGIN)) throwLastError();
  if (error == ERROR_HANDLE_EOF) return 0;
  if (error != ERROR_SUCCESS) throwError(error);
  return n;
}

void FileHandle::writeAll(const char* data, size_t size) {
  while (size > 0) {
    DWORD n = 0;
    if (!WriteFile(handleOf(handle_), data, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n,
                   nullptr))
      throwLastError();
    data += n;
    size -= n;
  }
}

namespace {

// Hands the pieces to `write(data, size)` gathered into buffers of about
// kGatherBytes. One buffer per writing thread, kept from call to call: a
// fresh one each time would cost the writer a megabyte of new pages per write.
template <typename Write>
void gatherPieces(std::span<const std::string_view> pieces, Write&& write) {
  thread_local std::string gathered;
  gathered.clear();
  for (std::string_view piece : pieces) {
    if (gathered.size() + piece.size() > kGatherBytes) {
      write(gathered.data(), gathered.size());
      gathered.clear();
    }
    if (piece.size() >= kGatherBytes)
      write(piece.data(), piece.size());
    else
      gathered += piece;
  }
  write(gathered.data(), gathered.size());
}

}  // namespace

void FileHandle::writeAll(std::span<const std::string_view> pieces) {
  gatherPieces(pieces, [this](const char* data, size_t size) { writeAll(data, size); });
}

void FileHandle::writeAllAt(std::span<const std::string_view> pieces, int64_t offset) {
  gatherPieces(pieces, [&](const char* data, size_t size) {
    while (size > 0) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
      at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
      DWORD n = 0;
      if (!WriteFile(handleOf(handle_), data, static_cast<DWORD>(std::min(size, kMaxTransfer)), &n,
                     &at))
        throwLastError();
      data += n;
      size -= n;
      offset += n;
    }
  });
}

void FileHandle::truncate(int64_t size) {
  // SetEndOfFile cuts at the file position, which truncate must not move.
  LARGE_INTEGER position{}, none{}, end{};
  end.QuadPart = size;
  if (!SetFilePointerEx(handleOf(handle_), none, &position, FILE_CURRENT) ||
      !SetFilePointerEx(handleOf(handle_), end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(handleOf(handle_)) ||
      !SetFilePointerEx(handleOf(handle_), position, nullptr, FILE_BEGIN))
    throwLastError();
}

void FileHandle::seek(int64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (!SetFilePointerEx(handleOf(handle_), to, nullptr, FILE_BEGIN)) throwLastError();
}

int64_t FileHandle::position() const {
  LARGE_INTEGER at{}, none{};
  if (!SetFilePointerEx(handleOf(handle_), none, &at, FILE_CURRENT)) throwLastError();
  return at.QuadPart;
}

FileInfo FileHandle::info(std::string_view name) const {
  return infoOf(handleOf(handle_), name);
}

void FileHandle::close() {
  if (handle_ == kNoHandle) return;
  HANDLE handle = handleOf(std::exchange(handle_, kNoHandle));
  if (!CloseHandle(handle)) throwLastError();
}

FileInfo fileInfo(const std::string& path) {
  // Opening follows links, as stat does; asking for the attributes alone
  // reaches files that other programs hold locked.
  FileHandle file(nativeOf(openPath(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING)));
  return file.info(path);
}

std::string systemMessage(int error) {
  return errorText(static_cast<DWORD>(error));
}

void throwSystemFailure(int error) {
  throw plainError(systemMessage(error));
}

}  // namespace gantrix
