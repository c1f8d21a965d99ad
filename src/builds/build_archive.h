// The temporary archive of an addfiles run: the listed files packed into
// "gantrix_upload_<nanoseconds>.zip" in the temporary directory (unnamed
// where the system allows, so the name is only the one it is sent under),
// created exclusively and gone on every way out (the interrupts included).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/create_zip.h"
#include "sys/temp_file.h"

namespace gantrix {

// A new, empty archive file named by the current time in nanoseconds.
TempFile createArchiveFile();

// How far a packing has come: the listed files' bytes taken in so far, of
// their total (files that cannot be read count as empty there; the packer
// reports them).
using PackProgress = std::function<void(int64_t consumed, int64_t total)>;

// Packs `files` into `archive`, which stays open for the upload. Throws the
// usage errors "failed to create zip: {}", "{} changed while it was being
// packed" and "the zipped files are {}; a build file can be at most 5 GB",
// the last as soon as the archive passes 5 GB ("more than {}" then); the
// caller's TempFile still removes the file. `shown`, when set, is told as
// the packing goes on, from the thread that writes the archive.
ZipSummary packBuildFiles(TempFile& archive, const std::vector<std::string>& files,
                          const PackProgress& shown = {});

}  // namespace gantrix
