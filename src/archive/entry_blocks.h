// An entry's bytes cut into Deflate blocks at fixed offsets, every
// kDeflateBlockSize bytes, each carrying the window of bytes before it. The
// cut decides the archive's bytes, so it depends only on the data, never on
// the sizes that reads happen to return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/deflate_block.h"
#include "archive/entry_compressor.h"

namespace gantrix {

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

  // The buffer's bytes used otherwise: whole small entries side by side.
  static constexpr size_t kSpace = kDeflateWindow + kDeflateBlockSize + 1;
  char* space() { return bytes_.get(); }
  const char* space() const { return bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t dictionarySize_ = 0;
  size_t dataSize_ = 0;
  bool last_ = true;
};

// Adds a deflated block of `dataSize` input bytes to its entry's CRC-32 and sizes.
void addBlock(CompressedEntry& entry, const DeflatedBlock& block, uint64_t dataSize);

}  // namespace gantrix
