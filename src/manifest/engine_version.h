// The version of the game engine a build was made with.
#pragma once

#include <string>
#include <string_view>

namespace gantrix {

// Trimmed, lowercased and without one leading v: "V4.3" gives "4.3", "" stays
// "" (no engine version). Throws a usage error unless the rest is at most 32
// bytes of 1-4 dot-separated numbers with an optional -suffix.
std::string validateEngineVersion(std::string_view text);

}  // namespace gantrix
