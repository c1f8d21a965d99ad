/*
 * Looks the name up with getenv and copies the value, keeping unset apart from empty.
 */
#include <cstdlib>

#include "sys/environment.h"

namespace gantrix {

std::optional<std::string> environmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace gantrix
