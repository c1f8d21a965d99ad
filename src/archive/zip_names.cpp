#include "archive/zip_names.h"

#include <unordered_map>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/check_each.h"
#include "sys/letter_case.h"
#include "sys/missing_path.h"
#include "sys/paths.h"
#include "sys/usable_cores.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

namespace gantrix {
namespace {

std::vector<std::string_view> elements(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find(kPathSeparator, start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The deepest directory holding every file; empty when none does (files on
// different volumes: drives or network shares, which POSIX does not have).
std::string commonBase(const std::vector<std::string>& resolved) {
  std::string base = dirName(resolved.front());
  std::string previous = base;
  for (size_t i = 1; i < resolved.size() && !base.empty(); ++i) {
    std::string dir = dirName(resolved[i]);
    // Files come in runs from one directory, which the base already holds.
    if (dir == previous) continue;
    previous = dir;
    while (!base.empty() && !withinDir(dir, base)) {
      std::string parent = dirName(base);
      base = parent == base ? std::string() : parent;
    }
  }
  return base;
}

std::string entryName(const std::string& base, const std::string& resolved,
                      const std::string& written) {
  std::string name;
  // Both are clean, so a file whose path starts with the base's is below it
  // by the rest of its path, as relativePath would find at greater cost.
  const size_t prefix =
      !base.empty() && base.back() == kPathSeparator ? base.size() - 1 : base.size();
  if (!base.empty() && resolved.size() > prefix + 1 &&
      resolved.compare(0, prefix, base, 0, prefix) == 0 && resolved[prefix] == kPathSeparator) {
    name = resolved.substr(prefix + 1);
  } else if (base.empty()) {
    name = resolved.substr(volumeName(resolved).size());
  } else {
    std::optional<std::string> relative = relativePath(base, resolved);
    if (!relative)
      throw plainError(
          fmt::format("failed to name {} in the zip: {} is not below {}", written, resolved, base));
    name = *relative;
  }
  for (char& c : name)
    if (c == '\\') c = '/';
  size_t first = name.find_first_not_of('/');
  name.erase(0, first == std::string::npos ? name.size() : first);
  if (name.empty() || name == ".." || name.rfind("../", 0) == 0)
    throw plainError(fmt::format("cannot name {} in the zip", written));
  return name;
}

}  // namespace

std::string caseKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    // ASCII, nearly every name, is one byte per letter.
    if (const char c = name[i]; static_cast<unsigned char>(c) < 0x80) {
      key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      ++i;
      continue;
    }
    utf8::Rune rune = utf8::decode(name, i);
    if (!rune.valid)
      key += name[i];  // not UTF-8: kept as the byte it is, so it matches only itself
    else
      utf8::append(key, lowerLetter(rune.value));
    i += rune.width;
  }
  return key;
}

namespace {

// Windows' file systems match names in any case, so C:\Build and c:\build
// are one directory there; elsewhere a name is only itself.
bool sameElement(std::string_view a, std::string_view b) {
  if constexpr (kPathSeparator == '\\') return caseKey(a) == caseKey(b);
  return a == b;
}

}  // namespace

std::optional<std::string> relativePath(const std::string& base, const std::string& target) {
  // No path leads from one volume to another; drive letters match in either case.
  std::string baseVolume = volumeName(base), targetVolume = volumeName(target);
  if (lowerASCII(baseVolume) != lowerASCII(targetVolume)) return std::nullopt;
  std::string_view baseRest = std::string_view(base).substr(baseVolume.size());
  std::string_view targetRest = std::string_view(target).substr(targetVolume.size());
  bool baseRooted = !baseRest.empty() && baseRest.front() == kPathSeparator;
  bool targetRooted = !targetRest.empty() && targetRest.front() == kPathSeparator;
  if (baseRooted != targetRooted) return std::nullopt;
  std::string cleanBase = cleanPath(baseRest), cleanTarget = cleanPath(targetRest);
  // "." has no elements; the views point into the two strings above.
  auto from = elements(cleanBase == "." ? std::string_view() : std::string_view(cleanBase));
  auto to = elements(cleanTarget == "." ? std::string_view() : std::string_view(cleanTarget));
  size_t common = 0;
  while (common < from.size() && common < to.size() && sameElement(from[common], to[common]))
    ++common;
  // ".." in what remains of the base cannot be undone lexically.
  for (size_t i = common; i < from.size(); ++i)
    if (from[i] == "..") return std::nullopt;
  std::string relative;
  for (size_t i = common; i < from.size(); ++i) {
    if (!relative.empty()) relative += kPathSeparator;
    relative += "..";
  }
  for (size_t i = common; i < to.size(); ++i) {
    if (!relative.empty()) relative += kPathSeparator;
    relative += to[i];
  }
  return relative.empty() ? "." : relative;
}

bool withinDir(const std::string& path, const std::string& dir) {
  std::optional<std::string> relative = relativePath(dir, path);
  if (!relative) return false;
  return *relative != ".." && relative->rfind(std::string("..") + kPathSeparator, 0) != 0;
}

void validateFiles(const std::vector<std::string>& files) {
  checkEach(files.size(), usableCores(), [&files](size_t i) {
    if (isMissingPath(files[i])) throw plainError(fmt::format("file does not exist: {}", files[i]));
  });
}

std::vector<std::string> zipEntryNames(const std::vector<std::string>& files) {
  if (files.empty()) return {};
  std::vector<std::string> resolved;
  resolved.reserve(files.size());
  AbsolutePaths absolute;
  for (const std::string& path : files) {
    try {
      resolved.push_back(absolute(path));
    } catch (const Error& error) {
      throw plainError(fmt::format("failed to resolve {}: {}", path, error.text()));
    }
  }
  std::string base = commonBase(resolved);
  std::vector<std::string> names;
  names.reserve(files.size());
  std::unordered_map<std::string, size_t> owners;  // case key -> index of the file holding it
  owners.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    std::string name = entryName(base, resolved[i], files[i]);
    auto [holder, fresh] = owners.emplace(caseKey(name), i);
    if (!fresh)
      throw plainError(fmt::format("{} and {} would have the same name in the zip ({})",
                                   files[holder->second], files[i], name));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace gantrix
