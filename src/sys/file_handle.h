// An open file and the little we ask of it: sequential and positioned reads,
// writes that complete, and its information. A failure throws a plain Error
// whose text is the system's message for it and nothing more; callers add the
// file's name and phrase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gantrix {

// The system's handle of an open file as an integer: a descriptor on POSIX, a
// HANDLE on Windows. -1 means none on both.
using NativeHandle = intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

struct FileInfo {
  int64_t size = 0;
  uint32_t mode = 0;     // type and permission bits, as stat's st_mode
  int64_t modified = 0;  // seconds since the Unix epoch
  // The part of a second beyond `modified`, in nanoseconds, to the system's
  // own resolution: two writes within one second still tell apart.
  int32_t modifiedNanoseconds = 0;
  bool regular = false;
  bool directory = false;
};

class FileHandle {
 public:
  // Opened for reading. A FIFO or device does not block the open: whether to
  // read it is for the caller to decide from info().
  static FileHandle openRead(const std::string& path);
  // Created, or truncated when it exists, for reading and writing.
  static FileHandle createTruncate(const std::string& path);

  FileHandle() = default;
  explicit FileHandle(NativeHandle handle) : handle_(handle) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool isOpen() const { return handle_ != kNoHandle; }
  NativeHandle native() const { return handle_; }

  // Up to `capacity` bytes; 0 only at the end of the file.
  size_t read(char* buffer, size_t capacity);
  // As read, from `offset`, without moving the file position. Several
  // threads may read and writeAllAt() at once, as long as none of them uses
  // the position meanwhile (Windows moves it and puts it back).
  size_t readAt(char* buffer, size_t capacity, int64_t offset);
  void writeAll(const char* data, size_t size);
  // The pieces one after another, gathered into as few writes as it takes.
  void writeAll(std::span<const std::string_view> pieces);
  // The same at `offset`; the file position is left undefined.
  void writeAllAt(std::span<const std::string_view> pieces, int64_t offset);
  void truncate(int64_t size);
  void seek(int64_t offset);
  int64_t position() const;
  // `name` is the file's name or path, as the caller opened it: on Windows,
  // where files have no mode bits, its extension decides the mode (see
  // windows_file_mode.h); without it a regular file is 0644 there.
  FileInfo info(std::string_view name = {}) const;
  // Closes now and reports a failure (a late write error surfaces here).
  void close();

 private:
  NativeHandle handle_ = kNoHandle;
};

// Information about a path, following links.
FileInfo fileInfo(const std::string& path);

// The system's text for an error number ("No such file or directory").
std::string systemMessage(int error);

// How every system failure in sys/ leaves it: a plain Error whose text is
// systemMessage(error), so callers phrase it the same on every platform.
[[noreturn]] void throwSystemFailure(int error);

}  // namespace gantrix
