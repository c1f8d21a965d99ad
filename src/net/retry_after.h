// Reading a reply's Retry-After header.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace gantrix::net {

// The seconds to wait that a Retry-After value asks for, as of `now`: a
// whole number of seconds, or an HTTP date (0 when it has passed). Nothing
// for a value that is neither.
std::optional<int64_t> retryAfterSeconds(std::string_view value, std::time_t now);

}  // namespace gantrix::net
