/*
 * POSIX side of replacing a file: find the real target, create the new file exclusively with the
 * target's mode, then flush, close and rename.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/error.h"
#include "sys/file_replace_system.h"

namespace gantrix::replace_system {

std::string replacedFile(const std::string& path) {
  struct stat link {};
  // When nothing exists at the path, lstat fails and the path itself is the target.
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char resolved[PATH_MAX];
  // A dangling link is written through as the plain write would have.
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

std::optional<FileHandle> createFor(const std::string& temp, const std::string& target) {
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) return std::nullopt;
  if (fd < 0) throwSystemFailure(errno);
  FileHandle file(fd);
  struct stat old {};
  // Without an old file, stat fails and the mode from open stays. fchmod ignores the umask, so the
  // old bits carry over exactly.
  if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
    // Saved because unlink may overwrite errno. The caller has no guard for the file yet, so it is
    // removed here.
    int error = errno;
    ::unlink(temp.c_str());
    throwSystemFailure(error);
  }
  return file;
}

void commit(FileHandle& file, const std::string& temp, const std::string& target) {
  // Flushed before the rename, so the target's name is not given to data still waiting to be
  // written.
  if (::fsync(static_cast<int>(file.native())) != 0) throwSystemFailure(errno);
  file.close();
  if (::rename(temp.c_str(), target.c_str()) != 0) throwSystemFailure(errno);
}

}  // namespace gantrix::replace_system
