#include "sys/windows_paths.h"

#include "sys/path_elements.h"

namespace gantrix::windows {
namespace {

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t nextSeparator(std::string_view path, size_t from) {
  while (from < path.size() && !isSeparator(path[from])) ++from;
  return from;
}

// "\\server\share" in its written form, whichever separators it came with.
std::string writtenVolume(std::string_view volume) {
  std::string written(volume);
  for (char& c : written)
    if (c == '/') c = kSeparator;
  return written;
}

}  // namespace

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string_view volumeName(std::string_view path) {
  if (path.size() >= 2 && isLetter(path[0]) && path[1] == ':') return path.substr(0, 2);
  // A share needs both a server and a share name; "\\" alone or "\\server"
  // are not volumes, nor is a third leading separator.
  if (path.size() < 5 || !isSeparator(path[0]) || !isSeparator(path[1]) || isSeparator(path[2]))
    return {};
  size_t serverEnd = nextSeparator(path, 2);
  if (serverEnd + 1 >= path.size() || isSeparator(path[serverEnd + 1])) return {};
  return path.substr(0, nextSeparator(path, serverEnd + 1));
}

std::string cleanPath(std::string_view path) {
  std::string_view volume = volumeName(path);
  std::string_view rest = path.substr(volume.size());
  const bool rooted = !rest.empty() && isSeparator(rest.front());
  std::string clean = writtenVolume(volume);
  if (rooted) clean += kSeparator;
  size_t kept = appendCleanElements(clean, rest, rooted, isSeparator, kSeparator);
  // "C:" alone names the working directory of drive C, which "C:." keeps
  // saying; a share alone is its own root and stays as it is.
  if (!rooted && kept == 0 && volume.size() <= 2) clean += '.';
  return clean;
}

std::string joinPath(std::string_view base, std::string_view element) {
  if (base.empty()) return element.empty() ? std::string() : cleanPath(element);
  if (element.empty()) return cleanPath(base);
  std::string joined(base);
  joined += kSeparator;
  joined += element;
  return cleanPath(joined);
}

std::string baseName(std::string_view path) {
  if (path.empty()) return ".";
  path.remove_prefix(volumeName(path).size());
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  if (path.empty()) return std::string(1, kSeparator);
  size_t last = path.find_last_of("\\/");
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string dirName(std::string_view path) {
  std::string_view volume = volumeName(path);
  std::string_view rest = path.substr(volume.size());
  size_t last = rest.find_last_of("\\/");
  std::string dir = cleanPath(rest.substr(0, last == std::string_view::npos ? 0 : last + 1));
  // A share alone is its own directory, as the root "\" is.
  if (dir == "." && volume.size() > 2) return writtenVolume(volume);
  return writtenVolume(volume) + dir;
}

std::string extension(std::string_view path) {
  size_t last = path.find_last_of("\\/");
  std::string_view element = last == std::string_view::npos ? path : path.substr(last + 1);
  size_t dot = element.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(element.substr(dot));
}

bool isAbsolute(std::string_view path) {
  std::string_view volume = volumeName(path);
  if (volume.size() > 2) return true;
  if (volume.empty()) return false;
  std::string_view rest = path.substr(volume.size());
  return !rest.empty() && isSeparator(rest.front());
}

}  // namespace gantrix::windows
