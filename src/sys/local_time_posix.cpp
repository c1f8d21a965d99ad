/*
 * Converts with localtime_r, which fills the caller's struct and returns null on failure.
 */
#include "sys/local_time.h"

namespace gantrix {

bool localTime(int64_t unixSeconds, std::tm& local) {
  std::time_t time = static_cast<std::time_t>(unixSeconds);
  return localtime_r(&time, &local) != nullptr;
}

}  // namespace gantrix
