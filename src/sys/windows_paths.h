// Windows paths as text: drive letters, network shares, both separators.
// Plain C++ without the system's headers, so every build can test the rules;
// paths_win32.cpp is built on them.
#pragma once

#include <string>
#include <string_view>

namespace gantrix::windows {

// Windows accepts both; the program writes the backslash.
inline constexpr char kSeparator = '\\';
bool isSeparator(char c);

// The volume at the front: "C:" for a drive, "\\server\share" for a network
// share (given with either separator), "" when there is none.
std::string_view volumeName(std::string_view path);

// As the POSIX rules of sys/paths.h, with the volume kept in front (a share
// written with backslashes), both separators read and the backslash written,
// and ".." never going above the root of a volume.
std::string cleanPath(std::string_view path);
std::string joinPath(std::string_view base, std::string_view element);
std::string baseName(std::string_view path);
std::string dirName(std::string_view path);
std::string extension(std::string_view path);
// True for "C:\x" and "\\server\share\x"; false for "x", "C:x" and "\x",
// which depend on a working directory or the current drive.
bool isAbsolute(std::string_view path);

}  // namespace gantrix::windows
