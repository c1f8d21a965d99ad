// Writing a ZIP archive on the calling thread: the framing of ZipFramer
// around data from an EntryCompressor, through a buffered output that
// checksums every byte on its way to the file. createZip packs in parallel
// instead (pack_pipeline.h); this is the plain form of the same archive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/entry_compressor.h"
#include "archive/zip_framer.h"
#include "sys/file_handle.h"
#include "sys/sha256.h"

namespace gantrix {

// Buffered output to an open file that counts the bytes and hashes them on
// their way to the file.
class ArchiveOutput final : public ByteSink {
 public:
  explicit ArchiveOutput(FileHandle& file, size_t bufferSize = 1 << 20);
  // Goes on from `offset` bytes already written and hashed into `running`.
  ArchiveOutput(FileHandle& file, Sha256 running, uint64_t offset, size_t bufferSize = 1 << 20);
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
  ArchiveOutput& out_;
  EntryCompressor& compressor_;
  ZipFramer framer_;
};

}  // namespace gantrix
