// Filling a completion script's template with the program's name.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Replaces @PROGRAM@ with the program's name and @NAME@ with the same name
// made fit for a function or variable name (anything but a letter, digit or
// underscore becomes an underscore).
std::string fillScript(std::string_view script, const std::string& program);

}  // namespace cli
