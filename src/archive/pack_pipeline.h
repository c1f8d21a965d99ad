// Packs entries into an archive on every core. The calling thread reads each
// entry's data into blocks; deflate threads compress the blocks in parallel;
// a writer thread frames them (local headers, data descriptors) and writes
// them in order; a hasher thread computes the archive's SHA-256 from the same
// bytes at the same time. The archive's bytes are those of ZipWriter with
// makeDeflateCompressor(), whatever the number of threads and their timing,
// and memory stays at a fixed number of blocks in flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/block_ring.h"
#include "archive/deflate_block.h"
#include "archive/entry_blocks.h"
#include "archive/zip_framer.h"
#include "sys/file_handle.h"
#include "sys/sha256.h"

namespace gantrix {

// A stage failed on a block of entry `entry` (the index given to addEntry);
// `cause` is what it threw.
struct PackFailure {
  size_t entry = 0;
  std::exception_ptr cause;
};

// The bytes written so far and their running checksum.
struct PackResult {
  uint64_t size = 0;
  Sha256 sha;
};

// The deflate threads for a process that may keep `cores` cores busy.
unsigned deflateThreadsFor(unsigned cores);

class PackPipeline {
 public:
  // Writes at the file's current position; `framer` frames the entries and
  // afterwards holds their records for the central directory.
  PackPipeline(FileHandle& archive, ZipFramer& framer, unsigned deflateThreads);
  // Stops the stages and waits for them.
  ~PackPipeline();
  PackPipeline(const PackPipeline&) = delete;
  PackPipeline& operator=(const PackPipeline&) = delete;

  // Reads the entry's data from `source` into blocks behind its local header.
  // Throws what the source throws, or a PackFailure once a stage has failed.
  void addEntry(size_t entry, const EntryHeader& header, const ByteSource& source);
  // Waits until every block added is written and hashed. Throws a PackFailure
  // when a stage failed.
  PackResult finish();

 private:
  struct Block {
    BlockBuffer input;
    size_t entry = 0;
    std::optional<EntryHeader> header;  // on an entry's first block
    DeflatedBlock deflated;
    std::string prefix, suffix;  // framing around the data
  };

  void deflateLoop();
  void writeLoop();
  void hashLoop();
  void frame(Block& block);
  void fail(uint64_t number, size_t entry);
  void join();

  FileHandle& archive_;
  ZipFramer& framer_;
  std::vector<std::unique_ptr<Block>> blocks_;
  BlockRing ring_;
  std::vector<std::thread> threads_;

  // The writer's own state.
  CompressedEntry entry_;
  uint64_t offset_ = 0;
  // The hasher's own.
  Sha256 sha_;

  std::mutex failureMutex_;
  std::optional<PackFailure> failure_;
  uint64_t failedBlock_ = 0;
};

}  // namespace gantrix
