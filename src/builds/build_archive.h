// The temporary archive of an addfiles run: the listed files packed into
// "gantrix_upload_<nanoseconds>.zip" in the temporary directory (unnamed
// where the system allows, so the name is only the one it is sent under),
// created exclusively and gone on every way out (the interrupts included).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/create_zip.h"
#include "run/live_line.h"
#include "sys/temp_file.h"

namespace gantrix {

// A new, empty archive file named by the current time in nanoseconds.
TempFile createArchiveFile();

// Packs `files` into `archive`, which stays open for the upload. Throws the
// usage errors "failed to create zip: %v", "%s changed while it was being
// packed" and "the zipped files are %s; a build file can be at most 5 GB",
// the last as soon as the archive passes 5 GB ("more than %s" then); the
// caller's TempFile still removes the file.
// With a live line, shows the archive growing while it is packed.
ZipSummary packBuildFiles(TempFile& archive, const std::vector<std::string>& files,
                          LiveLine* live = nullptr);

}  // namespace gantrix
