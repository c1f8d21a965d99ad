// The app within the game's project that a build belongs to, and its checks.
#pragma once

#include <optional>

#include "manifest/manifest.h"

namespace gantrix {

// Trims the id and name and lowercases the id, in the record. An absent
// record, or one with neither id nor name, passes. Throws a usage error for a
// name without an id, an id that is not 1-32 lowercase letters, digits or
// dashes, and a name longer than 80 characters.
void validateApp(std::optional<AppSpec>& app);

}  // namespace gantrix
