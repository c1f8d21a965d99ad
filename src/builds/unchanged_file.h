// --skip-unchanged: the file a build already holds, recognised by checksum,
// so a rerun with the same inputs uploads nothing again.
#pragma once

#include <optional>
#include <string>

#include "text/json.h"

namespace gantrix {

// The first of the listed build's `files` whose checksum is `checksum`
// (lower-case hex, as both sides write it); nothing when none is, or the
// store listed no files.
std::optional<Json> heldFile(const Json& build, const std::string& checksum);

}  // namespace gantrix
