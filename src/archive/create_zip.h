// Packs a list of files into one Deflate-compressed ZIP archive, in list
// order, under the names zipEntryNames derives, checksumming it as it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sys/file_handle.h"

namespace gantrix {

// The finished archive: its size and the SHA-256 of its bytes, computed while
// they were written (no second pass over the archive).
struct ZipSummary {
  int64_t size = 0;
  std::string sha256;
};

struct ZipOptions {
  // Threads that deflate; 0 for one per core the process may use (its
  // affinity and CPU quota; at most 8). The archive's bytes are the same for
  // any number.
  unsigned deflateThreads = 0;
  // SOURCE_DATE_EPOCH: entries' modification times are clamped to it and
  // their MS-DOS fields written in UTC, so two checkouts of the same files
  // give the same archive whatever their file times and the time zone.
  std::optional<int64_t> latestTime;
};

// Creates (or truncates) the archive at `archivePath`. Failures are plain
// errors: "failed to create zip file: %w", "failed to open file %s: %w",
// "failed to get file info for %s: %w", "failed to create zip header for %s:
// %w", "failed to create file in zip for %s: %w", "failed to copy file %s to
// zip: %w", "failed to finish the zip: %w". A failure leaves a partial file
// that the caller removes; only a returned summary means a complete archive.
ZipSummary createZip(const std::string& archivePath, const std::vector<std::string>& files,
                     const ZipOptions& options = {});

// The same into a file that is already open for writing (a TempFile's, so the
// path is never reopened); it is truncated first and left open.
ZipSummary createZip(FileHandle& archive, const std::vector<std::string>& files,
                     const ZipOptions& options = {});

}  // namespace gantrix
