// The system the program runs on, as a bug report names it.
#pragma once

#include <string>

namespace gantrix {

// The system and the machine, lower case: "linux-x86_64", "windows-x86_64".
std::string platformName();

}  // namespace gantrix
