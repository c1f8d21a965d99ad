/*
 * Builds the name from what uname reports: "Linux" and "x86_64" give "linux-x86_64".
 */
#include "sys/platform_name.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>

namespace gantrix {

std::string platformName() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  std::string system = names.sysname;
  // A negative char would be undefined behaviour in tolower, hence the unsigned parameter.
  std::transform(system.begin(), system.end(), system.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return system + "-" + names.machine;
}

}  // namespace gantrix
