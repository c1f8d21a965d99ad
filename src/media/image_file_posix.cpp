/*
 * Reads an image through a POSIX file descriptor: open sets it, the other calls use it and the
 * destructor closes it. Failures of open, stat and rewind come back as false with the system's
 * text, while a failed read or skip marks the end.
 */
#include "media/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gantrix {

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ImageFile::open(const std::string& path, std::string& error) {
  // A signal can interrupt the call, so EINTR means try again; O_CLOEXEC keeps the descriptor out
  // of programs started by exec.
  do fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) error = std::strerror(errno);
  return fd_ >= 0;
}

bool ImageFile::stat(Info& info, std::string& error) {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    error = std::strerror(errno);
    return false;
  }
  info.size = status.st_size;
  info.directory = S_ISDIR(status.st_mode);
  size_ = info.size;
  return true;
}

size_t ImageFile::read(char* buffer, size_t capacity) {
  ssize_t count;
  do count = ::read(fd_, buffer, capacity);
  while (count < 0 && errno == EINTR);
  // A read error counts as the end: the checks judge only the bytes they got.
  if (count <= 0) {
    ended_ = capacity > 0;
    return 0;
  }
  position_ += count;
  return static_cast<size_t>(count);
}

void ImageFile::skip(int64_t count) {
  if (count <= 0) return;
  // lseek may go past the end without failing; with a known size, atEnd then holds.
  off_t moved = ::lseek(fd_, static_cast<off_t>(count), SEEK_CUR);
  if (moved < 0) {
    ended_ = true;
    return;
  }
  position_ = moved;
}

bool ImageFile::atEnd() const {
  // A negative size_ gives nothing to compare with, so only ended_ counts then.
  return ended_ || (size_ >= 0 && position_ >= size_);
}

bool ImageFile::rewind(std::string& error) {
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    error = std::strerror(errno);
    return false;
  }
  position_ = 0;
  ended_ = false;
  return true;
}

}  // namespace gantrix
