// One block of an entry's data deflated on its own, so that the blocks of an
// entry can be compressed on several cores and still join into one Deflate
// stream: each block is primed with the 32 KiB before it as its dictionary
// and ends on a byte boundary (a sync flush), only the entry's last block
// carries the final-block bit. The bytes depend only on the block's data, its
// dictionary and whether it is the last, never on which thread made them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace gantrix {

// Input bytes per block; only an entry's last block is shorter. Large enough
// that the per-block costs (dictionary, flush marker, thread hand-offs) vanish,
// small enough that a few blocks in flight stay a few megabytes.
inline constexpr size_t kDeflateBlockSize = 1 << 20;
// Deflate's window: the most a match can reach back.
inline constexpr size_t kDeflateWindow = 32 * 1024;

struct BlockInput {
  std::string_view dictionary;  // the entry's bytes just before the block
  std::string_view data;
  bool last = false;  // the entry ends with this block
};

// The size of `size` bytes written as stored Deflate blocks (at most 65535
// bytes each, five bytes of header apiece, at least one block).
size_t storedSize(size_t size);

// A block's Deflate bytes as pieces in order: one run of compressed bytes, or
// stored-block headers around runs of the input itself (never copied). The
// pieces point into `buffer` and the input, so they live as long as both do.
struct DeflatedBlock {
  std::vector<std::string_view> pieces;
  uint64_t size = 0;   // of all pieces together
  uint32_t crc32 = 0;  // of the input data (IEEE polynomial)
  bool stored = false;
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;
};

// One thread's compressor: ISA-L's level-1 working memory and scratch space.
// Data that samples say will not shrink is stored without a deflate attempt;
// a block that deflates no smaller than stored is stored as well.
class BlockDeflater {
 public:
  BlockDeflater();
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // Fills `out` (reusing its buffer) with the block's Deflate bytes and CRC.
  void deflate(const BlockInput& input, DeflatedBlock& out);

 private:
  bool worthDeflating(std::string_view data);
  bool deflateInto(const BlockInput& input, DeflatedBlock& out);
  std::optional<size_t> deflateStream(const BlockInput& input, char* out, size_t room);

  std::vector<uint8_t> levelBuffer_;
  std::vector<uint8_t> sampleOutput_;
};

}  // namespace gantrix
