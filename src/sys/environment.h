// The process's environment variables, as UTF-8 text on every system.
#pragma once

#include <optional>
#include <string>

namespace gantrix {

// The variable's value; nothing when it is not set (an empty value is a value).
std::optional<std::string> environmentVariable(const std::string& name);

}  // namespace gantrix
