/*
 * Moves a whole file through a raw descriptor that a small guard closes on every way out,
 * exceptions included. Both functions loop because one read or write may transfer only part of the
 * data, and both repeat a call that a signal interrupted.
 */
#include "sys/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/error.h"
#include "sys/file_handle.h"

namespace gantrix {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closing can report a write that failed late.
  int release() {
    int result = ::close(fd_);
    // Cleared so the destructor does not close the same number again.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

std::string readFileText(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throwSystemFailure(errno);
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throwSystemFailure(errno);
    if (count == 0) return text;
    // Counts the bytes actually read, before they are appended: exactly 64 MiB passes, one byte
    // more throws.
    if (static_cast<long long>(text.size()) + count > kMaxManifestBytes)
      throw plainError("file is larger than 64 MB");
    text.append(buffer, static_cast<size_t>(count));
  }
}

void writeFileText(const std::string& path, const std::string& text) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.get() < 0) throwSystemFailure(errno);
  for (size_t done = 0; done < text.size();) {
    ssize_t count = ::write(file.get(), text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throwSystemFailure(errno);
    done += static_cast<size_t>(count);
  }
  // Closed explicitly so a late write error is thrown; the destructor would drop it.
  if (file.release() != 0) throwSystemFailure(errno);
}

}  // namespace gantrix
