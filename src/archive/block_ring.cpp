#include "archive/block_ring.h"

namespace gantrix {

BlockRing::BlockRing(size_t slots, size_t hashLag)
    : slots_(slots), hashLag_(hashLag), deflated_(slots, false) {}

std::optional<uint64_t> BlockRing::claim() {
  std::unique_lock lock(mutex_);
  readerWait_.wait(lock, [&] {
    return stopped_ || (published_ < written_ + slots_ && published_ < hashed_ + hashLag_);
  });
  if (stopped_) return std::nullopt;
  deflated_[slotOf(published_)] = false;
  return published_;
}

void BlockRing::publish() {
  std::lock_guard lock(mutex_);
  ++published_;
  deflateWait_.notify_one();
}

void BlockRing::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  deflateWait_.notify_all();
  writerWait_.notify_all();
  hasherWait_.notify_all();
}

std::optional<uint64_t> BlockRing::takeToDeflate() {
  std::unique_lock lock(mutex_);
  deflateWait_.wait(lock, [&] { return stopped_ || taken_ < published_ || drained(taken_); });
  if (stopped_ || taken_ == published_) return std::nullopt;
  // Advancing under the lock gives each block to one worker only.
  return taken_++;
}

void BlockRing::deflated(uint64_t block) {
  std::lock_guard lock(mutex_);
  deflated_[slotOf(block)] = true;
  // Only the block the writer waits for matters to it.
  if (block == written_) writerWait_.notify_one();
}

std::optional<uint64_t> BlockRing::nextToWrite() {
  std::unique_lock lock(mutex_);
  writerWait_.wait(lock, [&] {
    return stopped_ || (written_ < published_ && deflated_[slotOf(written_)]) || drained(written_);
  });
  if (stopped_ || written_ == published_) return std::nullopt;
  return written_;
}

// The reader is woken only by the change that can let it go on: a slot
// freed while the ring was full, or a block hashed while the hasher's lag
// held it. Waking it for every block hashed as well (about a thousand times
// for a 1 GiB build, to find the ring still full) doubled the context
// switches on one core.
void BlockRing::written() {
  std::lock_guard lock(mutex_);
  ++written_;
  if (published_ + 1 == written_ + slots_) readerWait_.notify_one();
  hasherWait_.notify_one();
}

std::optional<uint64_t> BlockRing::nextToHash() {
  std::unique_lock lock(mutex_);
  hasherWait_.wait(lock, [&] { return stopped_ || hashed_ < written_ || drained(hashed_); });
  if (stopped_ || hashed_ == written_) return std::nullopt;
  return hashed_;
}

void BlockRing::hashed() {
  std::lock_guard lock(mutex_);
  ++hashed_;
  if (published_ + 1 == hashed_ + hashLag_) readerWait_.notify_one();
}

void BlockRing::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  readerWait_.notify_all();
  deflateWait_.notify_all();
  writerWait_.notify_all();
  hasherWait_.notify_all();
}

}  // namespace gantrix
