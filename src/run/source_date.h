// SOURCE_DATE_EPOCH, the reproducible-builds convention: the time of the
// sources (seconds since 1970, UTC), which a CI job takes from its commit so
// that every checkout of it packs the same archive.
#pragma once

#include <cstdint>
#include <optional>

namespace gantrix {

// The variable's seconds; nothing when it is unset or empty. Any other value
// that is not a whole number of seconds from 0 up is the usage error
// "SOURCE_DATE_EPOCH is {}; it must be a whole number of seconds since 1970".
std::optional<int64_t> sourceDateEpoch();

}  // namespace gantrix
