// The order of blocks through the packing stages, each stage on its own
// thread at its own pace: whichever bound holds the reader back (the ring's
// slots or the hasher's lag), every block passes every stage in order, none
// before the stage ahead of it is done with it, and the run ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "archive/block_ring.h"

namespace gantrix {
namespace {

using std::chrono::microseconds;

struct Pace {
  size_t slots, hashLag;
  unsigned deflaters;
  microseconds deflate, write, hash;
};

struct Seen {
  explicit Seen(uint64_t blocks)
      : deflated(std::make_unique<std::atomic<bool>[]>(blocks)),
        written(std::make_unique<std::atomic<bool>[]>(blocks)) {}
  std::unique_ptr<std::atomic<bool>[]> deflated, written;
  std::atomic<uint64_t> writtenCount{0}, hashedCount{0}, deflatedCount{0};
  std::atomic<int> faults{0};
};

void run(const Pace& pace, uint64_t blocks, Seen& seen) {
  BlockRing ring(pace.slots, pace.hashLag);
  std::vector<std::thread> stages;
  for (unsigned i = 0; i < pace.deflaters; ++i)
    stages.emplace_back([&] {
      while (std::optional<uint64_t> block = ring.takeToDeflate()) {
        std::this_thread::sleep_for(pace.deflate * static_cast<int>(*block % 3));
        seen.deflated[*block] = true;
        ++seen.deflatedCount;
        ring.deflated(*block);
      }
    });
  stages.emplace_back([&] {
    for (uint64_t expected = 0; std::optional<uint64_t> block = ring.nextToWrite(); ++expected) {
      if (*block != expected || !seen.deflated[*block]) ++seen.faults;
      std::this_thread::sleep_for(pace.write);
      seen.written[*block] = true;
      ++seen.writtenCount;  // before the ring hears of it: the reader checks against it
      ring.written();
    }
  });
  stages.emplace_back([&] {
    for (uint64_t expected = 0; std::optional<uint64_t> block = ring.nextToHash(); ++expected) {
      if (*block != expected || !seen.written[*block]) ++seen.faults;
      std::this_thread::sleep_for(pace.hash);
      ++seen.hashedCount;
      ring.hashed();
    }
  });

  // The reader, with a watchdog: a wake-up lost would leave a stage waiting
  // for good; stopping the ring then frees every thread.
  auto reader = std::async(std::launch::async, [&] {
    for (uint64_t n = 0; n < blocks; ++n) {
      std::optional<uint64_t> block = ring.claim();
      if (!block) return;
      if (*block != n || n >= seen.writtenCount + pace.slots ||
          n >= seen.hashedCount + pace.hashLag)
        ++seen.faults;
      ring.publish();
    }
    ring.close();
  });
  if (reader.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the reader never finished";
    ring.stop();
  }
  reader.get();
  for (std::thread& stage : stages) stage.join();
}

TEST(BlockRingTest, EveryBlockPassesEveryStageInOrderWhicheverBoundHolds) {
  const Pace paces[] = {
      {.slots = 1, .hashLag = 1, .deflaters = 1, .deflate = {}, .write = {}, .hash = {}},
      {.slots = 2,
       .hashLag = 1,
       .deflaters = 1,
       .deflate = {},
       .write = {},
       .hash = microseconds(50)},
      {.slots = 5,
       .hashLag = 2,
       .deflaters = 2,
       .deflate = {},
       .write = {},
       .hash = microseconds(100)},
      {.slots = 3,
       .hashLag = 64,
       .deflaters = 3,
       .deflate = {},
       .write = microseconds(100),
       .hash = {}},
      {.slots = 4,
       .hashLag = 4,
       .deflaters = 4,
       .deflate = microseconds(30),
       .write = microseconds(20),
       .hash = microseconds(20)},
      {.slots = 7,
       .hashLag = 1024,
       .deflaters = 3,
       .deflate = microseconds(10),
       .write = {},
       .hash = {}},
  };
  constexpr uint64_t kBlocks = 400;
  for (const Pace& pace : paces) {
    Seen seen(kBlocks);
    run(pace, kBlocks, seen);
    const std::string where = "slots " + std::to_string(pace.slots) + ", lag " +
                              std::to_string(pace.hashLag) + ", " + std::to_string(pace.deflaters) +
                              " deflaters";
    EXPECT_EQ(seen.faults, 0) << where;
    EXPECT_EQ(seen.deflatedCount, kBlocks) << where;
    EXPECT_EQ(seen.writtenCount, kBlocks) << where;
    EXPECT_EQ(seen.hashedCount, kBlocks) << where;
  }
}

}  // namespace
}  // namespace gantrix
