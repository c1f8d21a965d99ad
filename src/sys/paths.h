// Lexical path operations on this system's paths. Nothing here touches the
// file system except absolutePath, which reads the working directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gantrix {

// The separator this system writes; Windows also reads "/" as one.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Repeated separators collapsed, "." elements dropped, ".." applied to the
// element before it (never above the root); "" becomes ".".
std::string cleanPath(std::string_view path);

// The elements joined with the separator, then cleaned; empty elements skipped.
std::string joinPath(std::string_view base, std::string_view element);

// Made absolute against the working directory and cleaned; links not
// resolved. A working directory that cannot be read throws as
// throwSystemFailure does.
std::string absolutePath(std::string_view path);

// absolutePath for many paths in a row: where the system allows, the
// working directory is read once, at the first relative path, rather than
// once per path.
class AbsolutePaths {
 public:
  std::string operator()(std::string_view path);

 private:
  std::optional<std::string> workingDirectory_;
};

// The last element ("a/b.txt" -> "b.txt"); "." for "", "/" for the root.
std::string baseName(std::string_view path);

// Everything before the last element, cleaned ("a/b.txt" -> "a", "b" -> ".").
std::string dirName(std::string_view path);

// From the last dot of the last element to its end; "" when it has no dot.
std::string extension(std::string_view path);

// The volume at the front of the path: a drive ("C:") or a network share
// ("\\server\share") on Windows, always "" on POSIX, where "/" holds everything.
std::string volumeName(std::string_view path);

}  // namespace gantrix
