// The compression stage of the zip writer, on its own so that it can be
// replaced: data in, raw Deflate bytes out, CRC-32 and both sizes tracked.
// The writer around it only frames entries; it never looks inside the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace gantrix {

// Where bytes go. Throws on failure (the writer reports it for the entry).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(const char* data, size_t size) = 0;
};

// Fills the buffer with the next bytes of the entry; 0 at its end. Throws
// when the data cannot be read.
using ByteSource = std::function<size_t(char* buffer, size_t capacity)>;

// What compressing one entry produced.
struct CompressedEntry {
  uint32_t crc32 = 0;  // of the uncompressed data (IEEE polynomial)
  uint64_t uncompressedSize = 0;
  uint64_t compressedSize = 0;
};

class EntryCompressor {
 public:
  virtual ~EntryCompressor() = default;
  // Reads `source` to its end and writes one complete raw Deflate stream
  // (method 8, no zlib or gzip wrapper) to `sink`. Called once per entry,
  // entries one after another.
  virtual CompressedEntry compress(const ByteSource& source, ByteSink& sink) = 0;
};

// ISA-L's isal_deflate at level 1 (several times zlib's speed at a similar
// ratio), block by block as deflate_block.h describes, on the calling thread.
// Memory is fixed (a few megabytes), whatever the input size.
std::unique_ptr<EntryCompressor> makeDeflateCompressor();

}  // namespace gantrix
