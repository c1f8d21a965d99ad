// Which build the end-to-end tests run: the POSIX one, or the Windows one
// through Wine (scripts/test-windows sets GANTRIX_E2E_WINDOWS=1). The
// behaviour under test is the same; what the system itself shapes differs:
// the path separator in what the program writes, and how a run is stopped.
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace gantrix::e2e {

bool testingWindowsBuild();

// A relative path written with "/" as the program under test writes it.
std::string nativePath(std::string path);

// The signal that stops a run the way a user would, leaving it its clean-up:
// SIGTERM, or for the Windows build SIGINT, which Wine turns into the Ctrl-C
// a console sends (Windows has no SIGTERM; Wine ends the process outright).
int cleanStopSignal();

// Whether a wait status is the end of a run interrupted by `signal`: death by
// that signal, or for the Windows build the exit status Windows gives a
// program ended by Ctrl-C (its low byte, all that Wine passes on).
bool endedByInterrupt(int status, int signal);

// Whether `dir` is empty once the last run has fully ended. A file removed
// while still open goes when its last handle closes; Windows closes a
// process's handles before it counts as ended, Wine's server a moment after
// the process is gone, so for the Windows build this waits a little.
bool isEmptyOnceSettled(const std::filesystem::path& dir);

// The temporary files a running gantrix holds in `dir`, counted, not named:
// the entries there, and for the Linux build the files without a name that
// the process `pid` has open on that directory (its unnamed archives).
int temporaryFilesOf(pid_t pid, const std::filesystem::path& dir);

}  // namespace gantrix::e2e

// For a case that cannot hold for the Windows build, with the reason.
#define SKIP_FOR_WINDOWS_BUILD(why) \
  if (::gantrix::e2e::testingWindowsBuild()) GTEST_SKIP() << "not for the Windows build: " << (why)
