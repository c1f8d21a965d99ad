// What to do about a store error: the hint printed under "API error [code]"
// and given as "hint" in JSON output. Several name the gantrix command that
// helps.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gantrix {

// The hint added to a known service error code, if it has one.
std::optional<std::string_view> errorHint(int64_t code);

}  // namespace gantrix
