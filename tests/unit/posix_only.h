// Tests whose expectations are POSIX texts (the C library's error messages,
// "/" as the separator, symbolic links anyone may create) skip themselves in
// the Windows build and say why; the Windows rules have tests of their own.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_UNLESS_POSIX(why) GTEST_SKIP() << "POSIX only: " << (why)
#define SKIP_UNLESS_WINDOWS(why) static_cast<void>(why)
#else
#define SKIP_UNLESS_POSIX(why) static_cast<void>(why)
#define SKIP_UNLESS_WINDOWS(why) GTEST_SKIP() << "Windows only: " << (why)
#endif
