#include "sys/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "core/error.h"

namespace gantrix {
namespace {

FileInfo infoOf(const struct stat& st) {
  return {.size = static_cast<int64_t>(st.st_size),
          .mode = static_cast<uint32_t>(st.st_mode),
          .modified = static_cast<int64_t>(st.st_mtim.tv_sec),
          .modifiedNanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec),
          .regular = S_ISREG(st.st_mode),
          .directory = S_ISDIR(st.st_mode)};
}

}  // namespace

FileHandle FileHandle::openRead(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from stalling the open; it is cleared again so
  // regular reads behave normally.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throwSystemFailure(errno);
  FileHandle file(fd);
  // The other flags F_SETFL can change were never set: clearing them all
  // takes one call where reading them first took two, per file packed.
  if (::fcntl(fd, F_SETFL, 0) < 0) throwSystemFailure(errno);
  return file;
}

FileHandle FileHandle::createTruncate(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throwSystemFailure(errno);
  return FileHandle(fd);
}

FileHandle::~FileHandle() {
  if (handle_ >= 0) ::close(handle_);
}

FileHandle::FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or overwriting handle_ would leak it.
    if (handle_ >= 0) ::close(handle_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

size_t FileHandle::read(char* buffer, size_t capacity) {
  for (;;) {
    ssize_t n = ::read(handle_, buffer, capacity);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throwSystemFailure(errno);
  }
}

size_t FileHandle::readAt(char* buffer, size_t capacity, int64_t offset) {
  for (;;) {
    ssize_t n = ::pread(handle_, buffer, capacity, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throwSystemFailure(errno);
  }
}

void FileHandle::writeAll(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(handle_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwSystemFailure(errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

namespace {

// Writes the pieces with `write(vectors, count)`, which returns what
// writev/pwritev return, until every byte is out.
template <typename Write>
void writePieces(std::span<const std::string_view> pieces, Write&& write) {
  iovec vectors[64];
  size_t next = 0, skip = 0;  // the first piece not yet written, and its bytes already out
  while (next < pieces.size()) {
    int count = 0;
    for (size_t i = next; i < pieces.size() && count < std::min(64, IOV_MAX); ++i) {
      size_t from = i == next ? skip : 0;
      vectors[count++] = {const_cast<char*>(pieces[i].data() + from), pieces[i].size() - from};
    }
    ssize_t n = write(vectors, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwSystemFailure(errno);
    }
    // Step over what went out; a short write leaves the rest for the next round.
    auto left = static_cast<size_t>(n);
    while (next < pieces.size() && left >= pieces[next].size() - skip) {
      left -= pieces[next].size() - skip;
      ++next;
      skip = 0;
    }
    skip += left;
  }
}

}  // namespace

void FileHandle::writeAll(std::span<const std::string_view> pieces) {
  writePieces(pieces,
              [&](const iovec* vectors, int count) { return ::writev(handle_, vectors, count); });
}

void FileHandle::writeAllAt(std::span<const std::string_view> pieces, int64_t offset) {
  writePieces(pieces, [&](const iovec* vectors, int count) {
    ssize_t n = ::pwritev(handle_, vectors, count, static_cast<off_t>(offset));
    if (n > 0) offset += n;
    return n;
  });
}

void FileHandle::truncate(int64_t size) {
  if (::ftruncate(handle_, static_cast<off_t>(size)) != 0) throwSystemFailure(errno);
}

void FileHandle::seek(int64_t offset) {
  if (::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) < 0) throwSystemFailure(errno);
}

int64_t FileHandle::position() const {
  off_t at = ::lseek(handle_, 0, SEEK_CUR);
  if (at < 0) throwSystemFailure(errno);
  return at;
}

// The mode bits are the file's own; its name has no say in them.
FileInfo FileHandle::info(std::string_view) const {
  struct stat st {};
  if (::fstat(handle_, &st) != 0) throwSystemFailure(errno);
  return infoOf(st);
}

void FileHandle::close() {
  if (handle_ < 0) return;
  // Cleared before the close, so that even when this throws the destructor cannot close a number
  // another open may have reused.
  int fd = std::exchange(handle_, -1);
  if (::close(fd) != 0 && errno != EINTR) throwSystemFailure(errno);
}

FileInfo fileInfo(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throwSystemFailure(errno);
  return infoOf(st);
}

std::string systemMessage(int error) {
  return std::strerror(error);
}

void throwSystemFailure(int error) {
  throw plainError(systemMessage(error));
}

}  // namespace gantrix
