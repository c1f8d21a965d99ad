#include "archive/pack_pipeline.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace gantrix {
namespace {

// Slots beyond one per deflate thread: the one the reader fills, the ones
// the writer and the hasher hold, and one spare so that a slow block does not
// stall the others at once.
constexpr size_t kExtraSlots = 4;

constexpr unsigned kMaxDeflateThreads = 8;

}  // namespace

// One per core: the reader, the writer and the hasher wait far more than
// they work, and while the hasher is the bottleneck (incompressible data) the
// deflaters have little to do, so they share the same cores. Beyond eight the
// blocks in flight would outgrow the memory budget before they could speed
// anything up (the hasher bounds the time by then).
unsigned deflateThreadsFor(unsigned cores) {
  return std::clamp(cores, 1u, kMaxDeflateThreads);
}

PackPipeline::PackPipeline(FileHandle& archive, ZipFramer& framer, unsigned deflateThreads)
    : archive_(archive), framer_(framer), ring_(std::max(1u, deflateThreads) + kExtraSlots) {
  const unsigned workers = std::max(1u, deflateThreads);
  for (size_t i = 0; i < workers + kExtraSlots; ++i) blocks_.push_back(std::make_unique<Block>());
  try {
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { deflateLoop(); });
    threads_.emplace_back([this] { writeLoop(); });
    threads_.emplace_back([this] { hashLoop(); });
  } catch (...) {
    join();
    throw;
  }
}

PackPipeline::~PackPipeline() {
  join();
}

void PackPipeline::join() {
  ring_.stop();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

void PackPipeline::addEntry(size_t entry, const EntryHeader& header, const ByteSource& source) {
  const Block* previous = nullptr;
  for (;;) {
    std::optional<uint64_t> number = ring_.claim();
    if (!number) {
      // Only a failed stage stops the ring while entries are being added.
      std::lock_guard lock(failureMutex_);
      throw failure_.value();
    }
    Block& block = *blocks_[ring_.slotOf(*number)];
    block.entry = entry;
    block.header = previous == nullptr ? std::optional(header) : std::nullopt;
    block.input.fill(source, previous == nullptr ? nullptr : &previous->input);
    ring_.publish();
    if (block.input.last()) return;
    previous = &block;
  }
}

PackResult PackPipeline::finish() {
  ring_.close();
  for (std::thread& thread : threads_) thread.join();
  if (failure_) throw *failure_;
  return {.size = offset_, .sha = std::move(sha_)};
}

// The earliest block's failure wins, as it would one block at a time.
void PackPipeline::fail(uint64_t number, size_t entry) {
  {
    std::lock_guard lock(failureMutex_);
    if (!failure_ || number < failedBlock_) {
      failure_ = PackFailure{.entry = entry, .cause = std::current_exception()};
      failedBlock_ = number;
    }
  }
  ring_.stop();
}

void PackPipeline::deflateLoop() {
  std::optional<uint64_t> number;
  try {
    BlockDeflater deflater;
    while ((number = ring_.takeToDeflate())) {
      Block& block = *blocks_[ring_.slotOf(*number)];
      deflater.deflate(block.input.input(), block.deflated);
      ring_.deflated(*number);
    }
  } catch (...) {
    fail(number.value_or(0), number ? blocks_[ring_.slotOf(*number)]->entry : 0);
  }
}

// Local header before an entry's first block, data descriptor after its
// last: the writer is the only stage that sees the blocks in order, so the
// offsets, CRC-32 and sizes are counted here.
void PackPipeline::frame(Block& block) {
  block.prefix.clear();
  block.suffix.clear();
  if (block.header) {
    block.prefix = framer_.localHeader(*block.header, offset_);
    entry_ = {};
  }
  addBlock(entry_, block.deflated, block.input.dataSize());
  if (block.input.last()) block.suffix = framer_.dataDescriptor(entry_);
  offset_ += block.prefix.size() + block.deflated.size + block.suffix.size();
}

void PackPipeline::writeLoop() {
  std::vector<std::string_view> pieces;
  std::optional<uint64_t> number;
  try {
    while ((number = ring_.nextToWrite())) {
      Block& block = *blocks_[ring_.slotOf(*number)];
      frame(block);
      ring_.framed();
      pieces.assign(1, block.prefix);
      pieces.insert(pieces.end(), block.deflated.pieces.begin(), block.deflated.pieces.end());
      pieces.push_back(block.suffix);
      archive_.writeAll(pieces);
      ring_.written();
    }
  } catch (...) {
    fail(number.value_or(0), number ? blocks_[ring_.slotOf(*number)]->entry : 0);
  }
}

void PackPipeline::hashLoop() {
  std::optional<uint64_t> number;
  try {
    while ((number = ring_.nextToHash())) {
      const Block& block = *blocks_[ring_.slotOf(*number)];
      sha_.update(block.prefix.data(), block.prefix.size());
      for (std::string_view piece : block.deflated.pieces) sha_.update(piece.data(), piece.size());
      sha_.update(block.suffix.data(), block.suffix.size());
      ring_.hashed();
    }
  } catch (...) {
    fail(number.value_or(0), number ? blocks_[ring_.slotOf(*number)]->entry : 0);
  }
}

}  // namespace gantrix
