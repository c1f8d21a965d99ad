#include "manifest/yaml_error.h"

namespace gantrix {
namespace {

std::string lineText(int line, const std::string& message) {
  if (line <= 0) return message;
  return "line " + std::to_string(line) + ": " + message;
}

}  // namespace

YAMLError::YAMLError(int line, const std::string& message)
    : std::runtime_error(lineText(line, message)), line_(line) {}

}  // namespace gantrix
