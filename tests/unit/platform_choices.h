// The operating systems a refused platform name lists, as the messages of
// both the manifest and the platform checks spell them.
#pragma once

#include <string>

namespace gantrix {

inline const std::string kOSChoices = "windows, macos, linux, android, ios, web, any";

}  // namespace gantrix
