// An entry's bytes cut into Deflate blocks at fixed offsets, every
// kDeflateBlockSize bytes, each carrying the window of bytes before it. The
// cut decides the archive's bytes, so it depends only on the data, never on
// the sizes that reads happen to return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "archive/deflate_block.h"
#include "archive/entry_compressor.h"
#include "sys/page_buffer.h"

namespace gantrix {

// Reads up to `capacity` bytes at `offset`; 0 at the end.
using PositionedSource = std::function<size_t(char* buffer, size_t capacity, int64_t offset)>;

// One block's bytes: the dictionary, the data, then one byte read ahead when
// the entry goes on (that is how a full block learns it is not the last).
class BlockBuffer {
 public:
  BlockBuffer();

  BlockInput input() const;
  size_t dataSize() const { return dataSize_; }
  bool last() const { return last_; }

  // Fills the buffer with the entry's next block from `source`; `previous`
  // is the entry's block before it, nullptr for the first. Throws what the
  // source throws.
  void fill(const ByteSource& source, const BlockBuffer* previous);
  // Fills it with the block that starts `offset` bytes into the entry, its
  // window read again from `source` rather than taken from the block before,
  // so that any thread can fill any block. The same bytes as fill() gives.
  void fillAt(const PositionedSource& source, int64_t offset);

  // The buffer's bytes used otherwise: whole small entries side by side.
  static constexpr size_t kSpace = kDeflateWindow + kDeflateBlockSize + 1;
  char* space() { return bytes_.data(); }
  const char* space() const { return bytes_.data(); }

 private:
  PageBuffer bytes_;
  size_t dictionarySize_ = 0;
  size_t dataSize_ = 0;
  bool last_ = true;
};

// Adds a deflated block of `dataSize` input bytes to its entry's CRC-32 and sizes.
void addBlock(CompressedEntry& entry, const DeflatedBlock& block, uint64_t dataSize);

}  // namespace gantrix
