#include "sys/local_time.h"

namespace gantrix {

// The C runtime's thread-safe form, with its arguments the other way round
// and an error number for an answer.
bool localTime(int64_t unixSeconds, std::tm& local) {
  std::time_t time = static_cast<std::time_t>(unixSeconds);
  return localtime_s(&local, &time) == 0;
}

}  // namespace gantrix
