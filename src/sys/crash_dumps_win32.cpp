#include "sys/crash_dumps.h"

#include <windows.h>

namespace gantrix {

void disableCrashDumps() {
  // No fault dialog and no Windows Error Reporting, which is what writes
  // a crashed process's dump; kept with the modes already set.
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

}  // namespace gantrix
