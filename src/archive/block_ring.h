// The order of blocks through the packing stages. The reader numbers blocks
// as it fills them; any deflate thread takes the next number; the writer
// then writes them strictly in number order, and the hasher follows the
// written blocks in order, reading them back from the archive. Block n lives
// in slot n % slots, which is filled again once the writer is done with it,
// so the memory in flight is fixed and the output order never depends on
// timing. The hasher may fall behind by a bounded number of blocks: while it
// works through incompressible data, the deflaters run ahead on what follows.
//
// Every wait returns nothing once the ring is stopped (a stage failed), and
// the stages' waits return nothing once the ring is closed and drained.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrix {

class BlockRing {
 public:
  // `hashLag`: how many written blocks the hasher may leave behind it.
  BlockRing(size_t slots, size_t hashLag);

  size_t slotOf(uint64_t block) const { return block % slots_; }

  // The reader: the number of the next block, once its slot is free.
  std::optional<uint64_t> claim();
  // The claimed block is filled.
  void publish();
  // No more blocks will come.
  void close();

  // Deflate threads: the next block to deflate, in any order after others.
  std::optional<uint64_t> takeToDeflate();
  void deflated(uint64_t block);

  // The writer: the next block in order, once deflated; written() when it
  // is out, after which its slot is free.
  std::optional<uint64_t> nextToWrite();
  void written();

  // The hasher: the next written block in order.
  std::optional<uint64_t> nextToHash();
  void hashed();

  // A stage failed: every wait gives up.
  void stop();

 private:
  bool drained(uint64_t count) const { return closed_ && count == published_; }

  const size_t slots_, hashLag_;
  std::mutex mutex_;
  std::condition_variable readerWait_, deflateWait_, writerWait_, hasherWait_;
  std::vector<bool> deflated_;  // per slot: its block is deflated
  uint64_t published_ = 0, taken_ = 0, written_ = 0, hashed_ = 0;
  bool closed_ = false, stopped_ = false;
};

}  // namespace gantrix
