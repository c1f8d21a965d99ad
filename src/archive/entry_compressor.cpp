#include "archive/entry_compressor.h"

#include "archive/deflate_block.h"
#include "archive/entry_blocks.h"

namespace gantrix {
namespace {

// The blocks of an entry one after another on the calling thread: the same
// bytes that the parallel packer writes for the same data.
class BlockwiseDeflate final : public EntryCompressor {
 public:
  CompressedEntry compress(const ByteSource& source, ByteSink& sink) override {
    CompressedEntry entry;
    const BlockBuffer* previous = nullptr;
    for (size_t turn = 0;; turn ^= 1) {
      BlockBuffer& block = buffers_[turn];
      block.fill(source, previous);
      deflater_.deflate(block.input(), deflated_);
      for (std::string_view piece : deflated_.pieces) sink.write(piece.data(), piece.size());
      addBlock(entry, deflated_, block.dataSize());
      if (block.last()) return entry;
      previous = &block;
    }
  }

 private:
  BlockBuffer buffers_[2];  // the block and the one before it, for its window
  BlockDeflater deflater_;
  DeflatedBlock deflated_;
};

}  // namespace

std::unique_ptr<EntryCompressor> makeDeflateCompressor() {
  return std::make_unique<BlockwiseDeflate>();
}

}  // namespace gantrix
