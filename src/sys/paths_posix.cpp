/*
 * POSIX path operations, worked out on the text alone except for reading the working directory.
 * Joining, directory names and absolute paths all end in cleanPath, which returns an already clean
 * path unchanged and otherwise rebuilds it from its elements.
 */
#include "sys/paths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "sys/file_handle.h"
#include "sys/path_elements.h"

namespace gantrix {

namespace {

// Whether cleaning gives the path back as it is: no empty, "." or ".."
// element, and no separator at the end but the root's. Most paths a run
// handles are, and checking costs less than taking them apart.
bool isClean(std::string_view path) {
  // The root is the one clean path that ends in a separator, so it is accepted before the next
  // check refuses it.
  if (path == "/") return true;
  if (path.empty() || path.back() == kPathSeparator) return false;
  // Starts past a leading separator, which would otherwise read as an empty element. After the
  // last element, start becomes size + 1 and ends the loop.
  for (size_t start = path.front() == kPathSeparator ? 1 : 0; start <= path.size();) {
    size_t end = path.find(kPathSeparator, start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view element = path.substr(start, end - start);
    if (element.empty() || element == "." || element == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string cleanPath(std::string_view path) {
  if (isClean(path)) return std::string(path);
  if (path.empty()) return ".";
  const bool rooted = path.front() == kPathSeparator;
  std::string clean = rooted ? std::string(1, kPathSeparator) : std::string();
  appendCleanElements(
      clean, path, rooted, [](char c) { return c == kPathSeparator; }, kPathSeparator);
  // Only a relative path can come out empty, as "a/.." does; a rooted one keeps its separator, so
  // "/a/.." gives "/".
  return clean.empty() ? "." : clean;
}

std::string joinPath(std::string_view base, std::string_view element) {
  // Handled apart, since putting a separator after an empty base would turn a relative element
  // into an absolute path. Two empty parts give "", not ".".
  if (base.empty()) return element.empty() ? std::string() : cleanPath(element);
  if (element.empty()) return cleanPath(base);
  std::string joined(base);
  joined += kPathSeparator;
  joined += element;
  return cleanPath(joined);
}

namespace {

std::string workingDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer was too small, so it doubles and tries again; any other error is
    // final.
    if (errno != ERANGE) throwSystemFailure(errno);
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

std::string absolutePath(std::string_view path) {
  if (!path.empty() && path.front() == kPathSeparator) return cleanPath(path);
  return joinPath(workingDirectory(), path);
}

std::string AbsolutePaths::operator()(std::string_view path) {
  if (!path.empty() && path.front() == kPathSeparator) return cleanPath(path);
  // Kept for this object's lifetime, so a later change of working directory does not affect it.
  // Absolute paths return earlier and never cause the read.
  if (!workingDirectory_) workingDirectory_ = workingDirectory();
  return joinPath(*workingDirectory_, path);
}

std::string baseName(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == kPathSeparator) path.remove_suffix(1);
  // Trailing separators are gone by now, so "a/b/" gives "b", while "/" and "//" both arrive here
  // as "/".
  if (path == "/") return "/";
  size_t slash = path.rfind(kPathSeparator);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string dirName(std::string_view path) {
  size_t slash = path.rfind(kPathSeparator);
  if (slash == std::string_view::npos) return ".";
  // Cleaning drops a separator at the end anyway; the root keeps its own.
  return cleanPath(path.substr(0, slash == 0 ? 1 : slash));
}

std::string extension(std::string_view path) {
  // The search is limited to the last element, so the dot in "dir.d/file" does not count.
  // "a.tar.gz" gives ".gz", and ".profile" gives ".profile".
  size_t slash = path.rfind(kPathSeparator);
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot));
}

std::string volumeName(std::string_view) {
  return {};
}

}  // namespace gantrix
