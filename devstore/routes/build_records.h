// The builds in the state document, as the build, upload and symbols routes
// find and change them.
#pragma once

#include <string>

#include "json.h"

namespace devstore {

// The stored build with that build_id, or nullptr.
Json* storedBuild(Json& state, const std::string& uid);
const Json* storedBuild(const Json& state, const std::string& uid);

// A member's text, or "" when the build has none (or another type).
std::string buildText(const Json& build, const char* name);

}  // namespace devstore
