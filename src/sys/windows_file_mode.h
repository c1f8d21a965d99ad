// The Unix mode a file on Windows is given, which has none: it travels into
// zip entries, where unpackers on other systems set permissions from it.
#pragma once

#include <cstdint>
#include <string_view>

namespace gantrix::windows {

// Directories 0755; regular files 0644, or 0755 when their extension
// (compared without letter case) is one Windows or a Unix shell runs: .exe,
// .com, .bat, .cmd, .sh. A read-only file or directory loses its write bits
// (0444, 0555). The type bits (regular or directory) are included. `name` is
// the file's name or path.
uint32_t fileMode(bool directory, bool readOnly, std::string_view name);

}  // namespace gantrix::windows
