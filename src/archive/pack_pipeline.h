// Packs entries into an archive on every core. The calling thread reads
// small entries whole, many to a block (so that a build of many small files
// does not pay the stages' hand-offs per file), and cuts larger files into
// blocks that the deflate threads read themselves (copying a build out of the
// page cache is as much work as hashing it, too much for one thread) and
// compress in parallel;
// a writer thread frames them (local headers, data descriptors) and writes
// them in order; a hasher thread computes the archive's SHA-256 from the
// bytes written, following the writer. The archive's bytes are those of ZipWriter with
// makeDeflateCompressor(), whatever the number of threads and their timing,
// and memory stays at a fixed number of blocks in flight.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/block_ring.h"
#include "archive/deflate_block.h"
#include "archive/entry_blocks.h"
#include "archive/steady_input.h"
#include "archive/zip_framer.h"
#include "sys/file_handle.h"
#include "sys/sha256.h"
#include "sys/space_reservation.h"

namespace gantrix {

// A stage failed on a block of entry `entry` (the index given to addEntry);
// `cause` is what it threw.
struct PackFailure {
  size_t entry = 0;
  std::exception_ptr cause;
  bool writing = false;  // writing the archive failed, not reading or deflating
};

// The bytes written so far and their running checksum.
struct PackResult {
  uint64_t size = 0;
  Sha256 sha;
};

// Entries up to this size are read whole into a batch with others.
inline constexpr size_t kSmallEntry = 64 * 1024;

// The deflate threads for a process that may keep `cores` cores busy.
unsigned deflateThreadsFor(unsigned cores);

class PackPipeline {
 public:
  // Writes from the file's current position on, and reads what it wrote
  // back (the file is open for both); the position is past the entries after
  // finish(), undefined before. `framer` frames the entries and
  // afterwards holds their records for the central directory. `progress`,
  // when set, is called on the writer thread after each write with the
  // entries' bytes taken in and the archive's bytes written so far; what it
  // throws fails the packing like a failed write.
  // `reservation`, when given, is covered ahead of each write.
  PackPipeline(FileHandle& archive, ZipFramer& framer, unsigned deflateThreads,
               std::function<void(uint64_t consumed, uint64_t written)> progress = {},
               SpaceReservation* reservation = nullptr);
  // Stops the stages and waits for them.
  ~PackPipeline();
  PackPipeline(const PackPipeline&) = delete;
  PackPipeline& operator=(const PackPipeline&) = delete;

  // Reads the entry's data from `source` into blocks behind its local header.
  // Throws what the source throws, or a PackFailure once a stage has failed.
  void addEntry(size_t entry, const EntryHeader& header, const ByteSource& source);
  // The same for a file of more than kSmallEntry bytes, read block by block at
  // fixed offsets on the deflate threads. Its failures, and its change while
  // it is read (checked once its last block is read), come as a stage's.
  // Throws a PackFailure once a stage has failed.
  void addFile(size_t entry, const EntryHeader& header, std::shared_ptr<SteadyInput> file);
  // Waits until every block added is written and hashed. Throws a PackFailure
  // when a stage failed.
  PackResult finish();

 private:
  // A small entry read whole into a batch: its bytes lie in the batch's
  // buffer at `offset`, and it is deflated as the one block it would have
  // been on its own, so batching never changes the archive's bytes.
  struct Part {
    size_t entry = 0;
    EntryHeader header;
    size_t offset = 0, size = 0;
    DeflatedBlock deflated;
    std::string prefix, suffix;
  };
  struct Block {
    BlockBuffer input;
    size_t entry = 0;                   // the entry being handled, for a failure
    std::optional<EntryHeader> header;  // on an entry's first block
    DeflatedBlock deflated;
    std::string prefix, suffix;  // framing around the data
    // A block that a deflate thread reads, `offset` bytes into the file.
    std::shared_ptr<SteadyInput> file;
    int64_t offset = 0;
    // A batch holds whole small entries instead: the first partCount parts
    // (the others keep their buffers for the slot's next batch).
    bool batch = false;
    std::vector<Part> parts;
    size_t partCount = 0, batchBytes = 0;
    std::vector<std::string_view> out;  // the framed bytes, written and hashed
  };

  Block& claim();
  void addBlocks(size_t entry, const EntryHeader& header, const ByteSource& source);
  bool addToBatch(size_t entry, const EntryHeader& header, const ByteSource& source);
  void publishBatch();
  static void readBlock(Block& block);
  void deflateLoop();
  void writeLoop();
  void hashLoop();
  void frame(Block& block);
  void fail(uint64_t number, size_t entry, bool writing = false);
  void join();

  FileHandle& archive_;
  ZipFramer& framer_;
  std::function<void(uint64_t consumed, uint64_t written)> progress_;
  SpaceReservation* reservation_;
  const uint64_t start_;  // where the entries begin in the file
  std::vector<std::unique_ptr<Block>> blocks_;
  BlockRing ring_;
  std::vector<std::thread> threads_;

  // The reader's own: the batch it fills (claimed, not yet published), and
  // the bytes of a small entry that turned out larger than its size said.
  Block* batch_ = nullptr;
  std::string overflow_;

  // The writer's own state.
  CompressedEntry entry_;
  uint64_t offset_ = 0;
  uint64_t consumed_ = 0;                  // entries' bytes in the blocks written
  std::atomic<uint64_t> writtenBytes_{0};  // offset_ once its bytes are in the file
  // The hasher's own.
  Sha256 sha_;

  std::mutex failureMutex_;
  std::optional<PackFailure> failure_;
  uint64_t failedBlock_ = 0;
};

}  // namespace gantrix
