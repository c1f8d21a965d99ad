// The temporary archive of an addfiles run: the listed files packed into
// "gantrix_upload_<nanoseconds>.zip" in the temporary directory, created
// exclusively and removed on every way out (the interrupts included).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/create_zip.h"
#include "run/live_line.h"
#include "sys/temp_file.h"

namespace gantrix {

inline constexpr int64_t kMaxBuildArchiveSize = int64_t{5} << 30;  // "5 GB"

// A new, empty archive file named by the current time in nanoseconds.
TempFile createArchiveFile();

// Packs `files` into `archive` and closes it. Throws the usage errors
// "failed to create zip: %v" and "the zipped files are %s; a build file can
// be at most 5 GB"; the caller's TempFile still removes the file.
// With a live line, shows the archive growing while it is packed.
ZipSummary packBuildFiles(TempFile& archive, const std::vector<std::string>& files,
                          LiveLine* live = nullptr);

}  // namespace gantrix
