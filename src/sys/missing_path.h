// Whether a path names nothing at all.
#pragma once

#include <string>

namespace gantrix {

// True when the system says no file or directory has this path (or one of
// its parent directories is missing). A path that cannot be looked at for
// another reason, such as permissions, is not missing.
bool isMissingPath(const std::string& path);

}  // namespace gantrix
