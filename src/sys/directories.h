// Creating a directory with its missing parents.
#pragma once

#include <string>

namespace gantrix {

// Creates `path` and every missing parent with permission bits 0755 before
// the process's mask. An existing directory is fine. A failure throws as
// throwSystemFailure does: a plain Error with the system's message.
void makeDirectories(const std::string& path);

}  // namespace gantrix
