// Crash dumps hold the process's memory, the deploy key among it: the
// program allows none, so an abort cannot leave the secret on disk.
#pragma once

namespace gantrix {

// Linux: no core file (RLIMIT_CORE 0) and not dumpable at all, which also
// covers a core pattern that pipes to a collector. Windows: no Windows Error
// Reporting for a crash.
void disableCrashDumps();

}  // namespace gantrix
