// The Windows boundary: the system speaks UTF-16 and numbers its errors,
// the program speaks UTF-8 and throws gantrix::Error. Internal to sys/.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace gantrix {

// UTF-8 to UTF-16 and back. Invalid sequences become U+FFFD, as the system
// converts them.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// A path as the file functions take it: as written while its absolute form
// is within the classic length limit, otherwise absolute with the prefix
// \\?\ (or \\?\UNC\ for a share), which lifts that limit. Windows takes
// a prefixed path literally, so it is given cleaned, with backslashes only.
std::wstring systemPath(std::string_view path);

// The text for an error code, in UTF-8: the POSIX build's words for the
// everyday file errors ("No such file or directory"), otherwise the system's
// own without the period and line end FormatMessage adds.
std::string errorText(DWORD code);

// Throws a plain Error whose text is the system's text for `code`, or for the
// calling thread's last error.
[[noreturn]] void throwError(DWORD code);
[[noreturn]] void throwLastError();

}  // namespace gantrix
