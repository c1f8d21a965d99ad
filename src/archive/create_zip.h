// Packs a list of files into one Deflate-compressed ZIP archive, in list
// order, under the names zipEntryNames derives, checksumming it as it goes.
#pragma once

#include <cstdint>
#include <functional>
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
  // Called after each write while entries are packed, with the bytes of the
  // listed files taken in so far and the archive's size: the first reaches
  // the files' total however well they compress. What it throws stops the
  // packing at once; a usage error thrown here reaches the caller of
  // createZip as it stands.
  std::function<void(uint64_t consumed, uint64_t written)> progress;
  // How a failed write names where the archive goes ("the temporary
  // directory /tmp"); empty for the archive's path (or "the archive").
  std::string archiveName;
};

// Creates (or truncates) the archive at `archivePath`. Failures are plain
// errors: "failed to create zip file: %w", "failed to open file %s: %w",
// "failed to get file info for %s: %w", "failed to create zip header for %s:
// %w", "failed to create file in zip for %s: %w", "failed to copy file %s to
// zip: %w" (reading it), "cannot write to %s: %w" (the archive, named as
// ZipOptions says), "failed to finish the zip: %w"; and the usage error "%s
// changed while it was being packed" for an input whose size or modification
// time changed while it was read, or whose bytes were not its size. A
// failure leaves a partial file that the caller removes; only a returned
// summary means a complete archive.
ZipSummary createZip(const std::string& archivePath, const std::vector<std::string>& files,
                     const ZipOptions& options = {});

// The same into a new, empty file that is already open for writing (a
// TempFile's, so the path is never reopened); it is left open. Writing a
// fresh file rather than truncating one keeps the system from flushing the
// whole archive to disk when it is closed.
ZipSummary createZip(FileHandle& archive, const std::vector<std::string>& files,
                     const ZipOptions& options = {});

}  // namespace gantrix
