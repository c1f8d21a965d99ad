#include <windows.h>

#include <bit>

#include "sys/usable_cores.h"

namespace gantrix {

// The process's affinity mask covers its processor group (up to 64 CPUs),
// which is where its threads run.
unsigned usableCores() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return coresAllowed(info.dwNumberOfProcessors, std::nullopt);
  }
  return coresAllowed(static_cast<unsigned>(std::popcount(static_cast<uint64_t>(process))),
                      std::nullopt);
}

}  // namespace gantrix
