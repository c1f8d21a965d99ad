// A forward-only ZIP writer: local header, compressed data, data descriptor
// per entry, then the central directory and the end records. It never seeks
// back, so every byte can be checksummed as it is written. ZIP64 records are
// used where sizes or offsets pass the 32-bit limits.
//
// The archive is a pure function of what is handed in (names, contents,
// modes, modification times): nothing random, no current time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/checksum.h"
#include "archive/entry_compressor.h"
#include "archive/file_handle.h"

namespace gantrix {

// Buffered output to an open file that counts the bytes and hashes them on
// their way to the file.
class ArchiveOutput final : public ByteSink {
 public:
  explicit ArchiveOutput(FileHandle& file, size_t bufferSize = 1 << 20);
  void write(const char* data, size_t size) override;
  void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
  uint64_t offset() const { return offset_; }
  void flush();
  // Flushes and gives the SHA-256 of every byte written.
  std::string finish();

 private:
  FileHandle& file_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  uint64_t offset_ = 0;
  Sha256 sha_;
};

// What one entry's header records about its file.
struct EntryHeader {
  std::string name;       // "/"-separated, relative
  uint32_t mode = 0;      // st_mode: type and permission bits
  int64_t modified = 0;   // seconds since the epoch
  uint64_t sizeHint = 0;  // the expected size, to choose ZIP64 before writing
};

class ZipWriter {
 public:
  ZipWriter(ArchiveOutput& out, EntryCompressor& compressor);

  // Writes the local header (the "start" of the entry).
  void beginEntry(const EntryHeader& header);
  // Compresses the entry's data after its header, then its data descriptor.
  void writeEntryData(const ByteSource& data);
  // The central directory and the end records. The output is flushed by its owner.
  void finish();

 private:
  struct Record {
    EntryHeader header;
    uint64_t offset = 0;
    bool zip64Local = false;  // the local header announced 8-byte sizes
    CompressedEntry data;
    bool zip64() const;
  };
  std::string centralHeader(const Record& record) const;

  ArchiveOutput& out_;
  EntryCompressor& compressor_;
  std::vector<Record> records_;
};

// The MS-DOS time and date fields (local time, 2-second steps, 1980 to 2107).
std::pair<uint16_t, uint16_t> dosTimeDate(int64_t unixSeconds);

}  // namespace gantrix
