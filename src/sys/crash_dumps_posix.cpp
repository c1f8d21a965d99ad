#include "sys/crash_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace gantrix {

void disableCrashDumps() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  // A core pattern that pipes to a collector ignores RLIMIT_CORE 0; a
  // process that is not dumpable gets no dump at all.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace gantrix
