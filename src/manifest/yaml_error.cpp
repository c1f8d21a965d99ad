/*
 * Builds YAML errors, leaving out the line prefix for numbers below 1.
 */
#include "manifest/yaml_error.h"

namespace gantrix {

Error yamlError(int line, const std::string& message) {
  if (line <= 0) return plainError(message);
  return plainError("line " + std::to_string(line) + ": " + message);
}

}  // namespace gantrix
