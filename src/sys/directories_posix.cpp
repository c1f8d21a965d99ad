#include <sys/stat.h>

#include <cerrno>

#include "sys/directories.h"
#include "sys/file_handle.h"

namespace gantrix {
namespace {

// mkdir's own answer for an existing path says nothing about its kind: a
// file of that name must still fail, as "not a directory".
void makeOne(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return;
  int error = errno;
  struct stat st {};
  if (error == EEXIST && ::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    error = ENOTDIR;
  }
  throwSystemFailure(error);
}

}  // namespace

void makeDirectories(const std::string& path) {
  // Each prefix that ends before a separator, then the whole path; the
  // root and empty prefixes ("/", "a//b") need no creating.
  for (size_t end = path.find('/', 1); end != std::string::npos; end = path.find('/', end + 1)) {
    if (path[end - 1] != '/') makeOne(path.substr(0, end));
  }
  makeOne(path);
}

}  // namespace gantrix
