// Broken-down local time, thread-safe on every system.
#pragma once

#include <cstdint>
#include <ctime>

namespace gantrix {

// `unixSeconds` in the local time zone; false when the system cannot
// express it (a time before its epoch or far beyond it).
bool localTime(int64_t unixSeconds, std::tm& local);

}  // namespace gantrix
