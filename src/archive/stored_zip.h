// The fixed-layout zip writer for lobby packs: stored entries only, zero
// timestamps, no extra fields, comments, data descriptors or 64-bit records.
// Nothing but the names and contents reaches the archive, so the same
// scripts always give the same bytes and the same checksum.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix {

// The format's 16-bit entry count and name length and its 32-bit sizes and
// offsets. An archive is at most kStoredZipMaxBytes long (under 4 GiB) so
// that the central directory's offset and size both fit.
inline constexpr uint64_t kStoredZipMaxEntries = 0xFFFF;
inline constexpr uint64_t kStoredZipMaxName = 0xFFFF;
inline constexpr uint64_t kStoredZipMaxBytes = 0xFFFFFFFF;

// What the headers say about one entry, known before its contents are written.
struct StoredZipEntry {
  std::string name;
  uint64_t size = 0;
  uint32_t crc = 0;  // CRC-32 (IEEE) of the contents
};

// The length of the archive holding these entries.
uint64_t storedZipSize(const std::vector<StoredZipEntry>& entries);

// The CRC-32 of the bytes, continuing from `crc` (0 to start).
uint32_t crc32Of(std::string_view bytes, uint32_t crc = 0);

// Writes an archive front to back into a sink: begin() an entry, write() its
// contents, and so on; finish() adds the central directory and end record.
// Each entry's contents must match the size and CRC it was begun with; a
// mismatch (a file that changed between measuring and packing) throws a
// plain error instead of writing an archive whose headers lie.
class StoredZipWriter {
 public:
  using Sink = std::function<void(std::string_view)>;

  explicit StoredZipWriter(Sink sink);

  // Throws a plain error when the entry would break the format's limits.
  void begin(const StoredZipEntry& entry);
  void write(std::string_view bytes);
  void finish();

  uint64_t written() const { return written_; }

 private:
  void emit(std::string_view bytes);
  void endEntry();

  struct Written {
    StoredZipEntry entry;
    uint64_t offset = 0;  // of its local header
  };

  Sink sink_;
  std::vector<Written> entries_;
  uint64_t written_ = 0;
  uint64_t contentWritten_ = 0;  // of the open entry
  uint32_t contentCrc_ = 0;
  bool open_ = false;
  bool finished_ = false;
};

}  // namespace gantrix
