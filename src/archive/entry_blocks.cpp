#include "archive/entry_blocks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <zlib.h>

namespace gantrix {

// Not zeroed: a block only ever exposes bytes it has read or copied.
BlockBuffer::BlockBuffer() : bytes_(kSpace) {}

BlockInput BlockBuffer::input() const {
  return {.dictionary = std::string_view(bytes_.data(), dictionarySize_),
          .data = std::string_view(bytes_.data() + dictionarySize_, dataSize_),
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
    std::memcpy(bytes_.data(), previous->bytes_.data() + before - dictionarySize_,
                dictionarySize_ + 1);
    filled = 1;
  }
  char* data = bytes_.data() + dictionarySize_;
  const size_t wanted = kDeflateBlockSize + 1;
  while (filled < wanted) {
    size_t n = source(data + filled, wanted - filled);
    if (n == 0) break;
    filled += n;
  }
  last_ = filled <= kDeflateBlockSize;
  dataSize_ = std::min(filled, kDeflateBlockSize);
}

// Read from the window's start, a page boundary when the offset is one: the
// kernel's fast copy into the page-aligned buffer.
void BlockBuffer::fillAt(const PositionedSource& source, int64_t offset) {
  const size_t window = static_cast<size_t>(std::min<int64_t>(kDeflateWindow, offset));
  const int64_t start = offset - static_cast<int64_t>(window);
  const size_t wanted = window + kDeflateBlockSize + 1;
  size_t filled = 0;
  while (filled < wanted) {
    size_t n =
        source(bytes_.data() + filled, wanted - filled, start + static_cast<int64_t>(filled));
    if (n == 0) break;
    filled += n;
  }
  // Short of its window the file ended early: no data, which the caller
  // knows cannot be.
  dictionarySize_ = std::min(window, filled);
  const size_t data = filled - dictionarySize_;
  last_ = data <= kDeflateBlockSize;
  dataSize_ = std::min(data, kDeflateBlockSize);
}

void addBlock(CompressedEntry& entry, const DeflatedBlock& block, uint64_t dataSize) {
  entry.crc32 = static_cast<uint32_t>(
      crc32_combine64(entry.crc32, block.crc32, static_cast<z_off64_t>(dataSize)));
  entry.uncompressedSize += dataSize;
  entry.compressedSize += block.size;
}

}  // namespace gantrix
