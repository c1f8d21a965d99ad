#include "archive/pack_pipeline.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace gantrix {
namespace {

// Slots beyond one per deflate thread: the one the reader fills, the ones
// the writer and the hasher hold, and one spare so that a slow block does not
// stall the others at once.
constexpr size_t kExtraSlots = 4;

constexpr unsigned kMaxDeflateThreads = 8;

// Entries up to this size are read whole into a batch with others, up to
// kMaxParts of them (which bounds a slot's framing and bookkeeping).
constexpr size_t kSmallEntry = 64 * 1024;
constexpr size_t kMaxParts = 1024;

}  // namespace

// One per core: the reader, the writer and the hasher wait far more than
// they work, and while the hasher is the bottleneck (incompressible data) the
// deflaters have little to do, so they share the same cores. Beyond eight the
// blocks in flight would outgrow the memory budget before they could speed
// anything up (the hasher bounds the time by then).
unsigned deflateThreadsFor(unsigned cores) {
  return std::clamp(cores, 1u, kMaxDeflateThreads);
}

PackPipeline::PackPipeline(FileHandle& archive, ZipFramer& framer, unsigned deflateThreads,
                           std::function<void(uint64_t, uint64_t)> progress)
    : archive_(archive),
      framer_(framer),
      progress_(std::move(progress)),
      ring_(std::max(1u, deflateThreads) + kExtraSlots) {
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

PackPipeline::Block& PackPipeline::claim() {
  std::optional<uint64_t> number = ring_.claim();
  if (!number) {
    // Only a failed stage stops the ring while entries are being added.
    std::lock_guard lock(failureMutex_);
    throw failure_.value();
  }
  return *blocks_[ring_.slotOf(*number)];
}

void PackPipeline::addEntry(size_t entry, const EntryHeader& header, const ByteSource& source) {
  if (header.sizeHint <= kSmallEntry) {
    if (addToBatch(entry, header, source)) return;
    // It grew past the limit since its size was taken: blocks as any large
    // entry, starting with the bytes already read.
    publishBatch();
    size_t taken = 0;
    addBlocks(entry, header, [&](char* buffer, size_t capacity) {
      if (taken == overflow_.size()) return source(buffer, capacity);
      const size_t n = std::min(capacity, overflow_.size() - taken);
      std::memcpy(buffer, overflow_.data() + taken, n);
      taken += n;
      return n;
    });
    return;
  }
  publishBatch();
  addBlocks(entry, header, source);
}

void PackPipeline::addBlocks(size_t entry, const EntryHeader& header, const ByteSource& source) {
  const Block* previous = nullptr;
  for (;;) {
    Block& block = claim();
    block.batch = false;
    block.entry = entry;
    block.header = previous == nullptr ? std::optional(header) : std::nullopt;
    block.input.fill(source, previous == nullptr ? nullptr : &previous->input);
    ring_.publish();
    if (block.input.last()) return;
    previous = &block;
  }
}

// Reads the entry whole into the open batch; false (its bytes in overflow_)
// when it holds more than kSmallEntry bytes after all.
bool PackPipeline::addToBatch(size_t entry, const EntryHeader& header, const ByteSource& source) {
  if (batch_ != nullptr && (batch_->partCount == kMaxParts ||
                            BlockBuffer::kSpace - batch_->batchBytes < kSmallEntry + 1))
    publishBatch();
  if (batch_ == nullptr) {
    batch_ = &claim();
    batch_->batch = true;
    batch_->entry = entry;
    batch_->partCount = 0;
    batch_->batchBytes = 0;
  }
  char* at = batch_->input.space() + batch_->batchBytes;
  size_t size = 0;
  while (size <= kSmallEntry) {
    const size_t n = source(at + size, kSmallEntry + 1 - size);
    if (n == 0) break;
    size += n;
  }
  if (size > kSmallEntry) {
    overflow_.assign(at, size);
    return false;
  }
  if (batch_->partCount == batch_->parts.size()) batch_->parts.emplace_back();
  Part& part = batch_->parts[batch_->partCount++];
  part.entry = entry;
  part.header = header;
  part.offset = batch_->batchBytes;
  part.size = size;
  batch_->batchBytes += size;
  return true;
}

void PackPipeline::publishBatch() {
  if (batch_ == nullptr) return;
  batch_ = nullptr;
  ring_.publish();
}

PackResult PackPipeline::finish() {
  publishBatch();
  ring_.close();
  for (std::thread& thread : threads_) thread.join();
  if (failure_) throw *failure_;
  return {.size = offset_, .sha = std::move(sha_)};
}

// The earliest block's failure wins, as it would one block at a time.
void PackPipeline::fail(uint64_t number, size_t entry, bool writing) {
  {
    std::lock_guard lock(failureMutex_);
    if (!failure_ || number < failedBlock_) {
      failure_ = PackFailure{.entry = entry, .cause = std::current_exception(), .writing = writing};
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
      if (!block.batch) {
        deflater.deflate(block.input.input(), block.deflated);
      } else {
        for (size_t i = 0; i < block.partCount; ++i) {
          Part& part = block.parts[i];
          block.entry = part.entry;
          const BlockInput whole{
              .data = std::string_view(block.input.space() + part.offset, part.size), .last = true};
          deflater.deflate(whole, part.deflated);
        }
      }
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
  block.out.clear();
  if (block.batch) {
    for (size_t i = 0; i < block.partCount; ++i) {
      Part& part = block.parts[i];
      part.prefix = framer_.localHeader(part.header, offset_);
      CompressedEntry data;
      addBlock(data, part.deflated, part.size);
      consumed_ += part.size;
      part.suffix = framer_.dataDescriptor(data);
      offset_ += part.prefix.size() + part.deflated.size + part.suffix.size();
      block.out.push_back(part.prefix);
      block.out.insert(block.out.end(), part.deflated.pieces.begin(), part.deflated.pieces.end());
      block.out.push_back(part.suffix);
    }
    // A failed write names the batch's first file.
    if (block.partCount > 0) block.entry = block.parts[0].entry;
    return;
  }
  block.prefix.clear();
  block.suffix.clear();
  if (block.header) {
    block.prefix = framer_.localHeader(*block.header, offset_);
    entry_ = {};
  }
  addBlock(entry_, block.deflated, block.input.dataSize());
  consumed_ += block.input.dataSize();
  if (block.input.last()) block.suffix = framer_.dataDescriptor(entry_);
  offset_ += block.prefix.size() + block.deflated.size + block.suffix.size();
  block.out.push_back(block.prefix);
  block.out.insert(block.out.end(), block.deflated.pieces.begin(), block.deflated.pieces.end());
  block.out.push_back(block.suffix);
}

void PackPipeline::writeLoop() {
  std::optional<uint64_t> number;
  bool writing = false;
  try {
    while ((number = ring_.nextToWrite())) {
      Block& block = *blocks_[ring_.slotOf(*number)];
      frame(block);
      ring_.framed();
      writing = true;
      archive_.writeAll(block.out);
      writing = false;
      if (progress_) progress_(consumed_, offset_);
      ring_.written();
    }
  } catch (...) {
    fail(number.value_or(0), number ? blocks_[ring_.slotOf(*number)]->entry : 0, writing);
  }
}

void PackPipeline::hashLoop() {
  std::optional<uint64_t> number;
  try {
    while ((number = ring_.nextToHash())) {
      const Block& block = *blocks_[ring_.slotOf(*number)];
      for (std::string_view piece : block.out) sha_.update(piece.data(), piece.size());
      ring_.hashed();
    }
  } catch (...) {
    fail(number.value_or(0), number ? blocks_[ring_.slotOf(*number)]->entry : 0);
  }
}

}  // namespace gantrix
