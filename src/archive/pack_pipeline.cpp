#include "archive/pack_pipeline.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/error.h"
#include "sys/file_view.h"
#include "sys/page_buffer.h"

namespace gantrix {
namespace {

// Slots beyond one per deflate thread: the one the reader fills, the one
// the writer holds, and spares so that a slow block does not stall the
// others at once.
constexpr size_t kExtraSlots = 4;

// The written blocks the hasher may leave behind: enough for the deflaters to
// get through a long compressible stretch while it hashes the incompressible
// one before (a build's paks of hundreds of megabytes each: at 256 blocks the
// other stages stood idle waiting for it, 1.26x the floor on 3 cores against
// 1.05x now), few enough that what it reads back is still in the page cache.
// The archive is in the page cache anyway, so the lag costs no memory.
constexpr size_t kHashLag = 1024;
// What the hasher maps of the archive at a time, to hash it where it lies in
// the page cache; and where the system maps nothing, what it reads at a time
// (it stays in the core's cache for hashing).
constexpr size_t kHashView = 8 << 20;
constexpr size_t kHashChunk = 256 * 1024;

constexpr unsigned kMaxDeflateThreads = 8;

// Small entries to a batch at most, which bounds a slot's framing and
// bookkeeping.
constexpr size_t kMaxParts = 1024;

}  // namespace

// One per core: the reader and the writer wait far more than they work, and
// while the hasher is the bottleneck (incompressible data) the deflaters have
// little to do, so they share the same cores. Beyond eight the
// blocks in flight would outgrow the memory budget before they could speed
// anything up (the hasher bounds the time by then).
unsigned deflateThreadsFor(unsigned cores) {
  return std::clamp(cores, 1u, kMaxDeflateThreads);
}

PackPipeline::PackPipeline(FileHandle& archive, ZipFramer& framer, unsigned deflateThreads,
                           std::function<void(uint64_t, uint64_t)> progress,
                           SpaceReservation* reservation)
    : archive_(archive),
      framer_(framer),
      progress_(std::move(progress)),
      reservation_(reservation),
      start_(static_cast<uint64_t>(archive.position())),
      ring_(std::max(1u, deflateThreads) + kExtraSlots, kHashLag) {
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

void PackPipeline::addFile(size_t entry, const EntryHeader& header,
                           std::shared_ptr<SteadyInput> file) {
  publishBatch();
  int64_t offset = 0;
  do {
    Block& block = claim();
    block.batch = false;
    block.entry = entry;
    block.header = offset == 0 ? std::optional(header) : std::nullopt;
    block.file = file;
    block.offset = offset;
    ring_.publish();
    offset += static_cast<int64_t>(kDeflateBlockSize);
  } while (offset < file->size());
}

// The cut is planned from the size the file had, so a block that finds other
// bytes than planned (fewer, or more after the last) means it changed.
void PackPipeline::readBlock(Block& block) {
  SteadyInput& file = *block.file;
  block.input.fillAt([&file](char* buffer, size_t capacity,
                             int64_t at) { return file.readAt(buffer, capacity, at); },
                     block.offset);
  const int64_t left = file.size() - block.offset;
  const bool last = left <= static_cast<int64_t>(kDeflateBlockSize);
  if (block.input.last() != last || static_cast<int64_t>(block.input.dataSize()) !=
                                        (last ? left : static_cast<int64_t>(kDeflateBlockSize)))
    file.throwChanged();
}

void PackPipeline::addBlocks(size_t entry, const EntryHeader& header, const ByteSource& source) {
  const Block* previous = nullptr;
  for (;;) {
    Block& block = claim();
    block.batch = false;
    block.file = nullptr;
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
    batch_->file = nullptr;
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
  // The writer wrote at offsets; what follows the entries goes on from there.
  if (!failure_) {
    try {
      archive_.seek(static_cast<int64_t>(start_ + offset_));
    } catch (...) {
      fail(0, 0, true);
    }
  }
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
        if (block.file) readBlock(block);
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
  if (block.input.last()) {
    // Every block of the file is read by now: the check is for the file whole.
    if (block.file) block.file->checkUnchanged(block.file->current());
    block.suffix = framer_.dataDescriptor(entry_);
  }
  block.file = nullptr;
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
      const uint64_t at = start_ + offset_;
      frame(block);
      writing = true;
      if (reservation_) reservation_->cover(static_cast<int64_t>(start_ + offset_));
      archive_.writeAllAt(block.out, static_cast<int64_t>(at));
      writing = false;
      if (progress_) progress_(consumed_, offset_);
      writtenBytes_.store(offset_, std::memory_order_release);
      ring_.written();
    }
  } catch (...) {
    fail(number.value_or(0), number ? blocks_[ring_.slotOf(*number)]->entry : 0, writing);
  }
}

// The hasher takes the archive from the file rather than hashing the blocks
// in memory, so that a block's slot is free as soon as it is written: the
// hash is the one stage that cannot be shared out, and while it works through
// incompressible data the deflaters go on to what follows. The bytes are
// fresh in the page cache; mapped, they cost no copy (a read at page-aligned
// offsets costs a fifth of the hash). The archive is this process's own file,
// which nothing else shrinks.
void PackPipeline::hashLoop() {
  std::optional<uint64_t> number;
  try {
    PageBuffer buffer(kHashChunk);
    uint64_t hashed = 0;
    while ((number = ring_.nextToHash())) {
      const uint64_t written = writtenBytes_.load(std::memory_order_acquire);
      while (hashed < written) {
        const uint64_t at = start_ + hashed;
        const size_t viewed = static_cast<size_t>(std::min<uint64_t>(kHashView, written - hashed));
        if (std::optional<FileView> view =
                FileView::map(archive_, static_cast<int64_t>(at), viewed)) {
          sha_.update(view->data(), view->size());
          hashed += view->size();
          continue;
        }
        const size_t skew = at % kHashChunk;
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(kHashChunk - skew, written - hashed));
        const size_t n = archive_.readAt(buffer.data() + skew, wanted, static_cast<int64_t>(at));
        if (n == 0) throw plainError("the file ended before the bytes written to it");
        sha_.update(buffer.data() + skew, n);
        hashed += n;
      }
      ring_.hashed();
    }
  } catch (...) {
    fail(number.value_or(0), 0, true);
  }
}

}  // namespace gantrix
