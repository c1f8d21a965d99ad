#include "sys/paths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "sys/file_handle.h"
#include "sys/path_elements.h"

namespace gantrix {

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == kPathSeparator;
  std::string clean = rooted ? std::string(1, kPathSeparator) : std::string();
  appendCleanElements(
      clean, path, rooted, [](char c) { return c == kPathSeparator; }, kPathSeparator);
  return clean.empty() ? "." : clean;
}

std::string joinPath(std::string_view base, std::string_view element) {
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
  if (!workingDirectory_) workingDirectory_ = workingDirectory();
  return joinPath(*workingDirectory_, path);
}

std::string baseName(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == kPathSeparator) path.remove_suffix(1);
  if (path == "/") return "/";
  size_t slash = path.rfind(kPathSeparator);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string dirName(std::string_view path) {
  size_t slash = path.rfind(kPathSeparator);
  if (slash == std::string_view::npos) return ".";
  return cleanPath(path.substr(0, slash + 1));
}

std::string extension(std::string_view path) {
  size_t slash = path.rfind(kPathSeparator);
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot));
}

std::string volumeName(std::string_view) {
  return {};
}

}  // namespace gantrix
