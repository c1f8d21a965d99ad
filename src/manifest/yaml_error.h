// Failures of YAML text: one that could not be read, or a value that could
// not be written or typed. The line, when known, is the one the user should
// look at.
#pragma once

#include <string>

#include "core/error.h"

namespace gantrix {

// A plain Error whose text is "line N: message", or the message alone when
// the line is 0; the caller that knows what the text was for wraps it.
Error yamlError(int line, const std::string& message);

}  // namespace gantrix
