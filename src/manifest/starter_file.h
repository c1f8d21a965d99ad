// Writing a starter manifest in the current directory.
#pragma once

#include <string>

#include "manifest/manifest.h"

namespace gantrix {

// Writes the manifest to `name`, replacing it; a failure becomes the usage
// error "error writing <name>: ...".
void writeStarterFile(const std::string& name, const Config& config);

}  // namespace gantrix
