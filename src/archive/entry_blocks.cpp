#include "archive/entry_blocks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <zlib.h>

namespace gantrix {

// Not zeroed: a block only ever exposes bytes it has read or copied.
BlockBuffer::BlockBuffer() : bytes_(new char[kSpace]) {}

BlockInput BlockBuffer::input() const {
  return {.dictionary = std::string_view(bytes_.get(), dictionarySize_),
          .data = std::string_view(bytes_.get() + dictionarySize_, dataSize_),
          .last = last_};
}

void BlockBuffer::fill(const ByteSource& source, const BlockBuffer* previous) {
  size_t filled = 0;
  dictionarySize_ = 0;
  if (previous != nullptr) {
    // The previous block was full, or it would have been the last: its
    // window and the byte it read ahead start this one.
    const size_t before = previous->dictionarySize_ + previous->dataSize_;
    dictionarySize_ = std::min(kDeflateWindow, before);
    std::memcpy(bytes_.get(), previous->bytes_.get() + before - dictionarySize_,
                dictionarySize_ + 1);
    filled = 1;
  }
  char* data = bytes_.get() + dictionarySize_;
  const size_t wanted = kDeflateBlockSize + 1;
  while (filled < wanted) {
    size_t n = source(data + filled, wanted - filled);
    if (n == 0) break;
    filled += n;
  }
  last_ = filled <= kDeflateBlockSize;
  dataSize_ = std::min(filled, kDeflateBlockSize);
}

void addBlock(CompressedEntry& entry, const DeflatedBlock& block, uint64_t dataSize) {
  entry.crc32 = static_cast<uint32_t>(
      crc32_combine64(entry.crc32, block.crc32, static_cast<z_off64_t>(dataSize)));
  entry.uncompressedSize += dataSize;
  entry.compressedSize += block.size;
}

}  // namespace gantrix
