// The platform vocabulary as option choices, for shell completion of --os
// and --arch.
#pragma once

#include <string>
#include <vector>

#include "store/platforms.h"

namespace gantrix {

inline std::vector<std::string> osChoiceList() {
  return {supportedOS.begin(), supportedOS.end()};
}

inline std::vector<std::string> archChoiceList() {
  return {supportedArch.begin(), supportedArch.end()};
}

}  // namespace gantrix
