// The live line of one transfer (zipping, uploading): bytes done of the
// total, the rate so far and the time left, redrawn at most ten times a
// second. Without a live line (not a terminal, --json) it does nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "run/live_line.h"

namespace gantrix {

// "  uploading 12.0 MB of 100.0 MB  4.0 MB/s  1:22 left": the rate once some
// time has passed, the time left once bytes are moving. Both count only the
// bytes beyond `before`, those that moved in `elapsed`: a resumed upload's
// rate is not the bytes the store already had.
std::string meterText(const std::string& label, int64_t done, int64_t total,
                      std::chrono::milliseconds elapsed, int64_t before = 0);

// "0:07", "12:05", "1:02:09".
std::string clockText(std::chrono::seconds duration);

class TransferMeter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kRedrawInterval{100};

  // `line` may be null: the meter then only counts.
  TransferMeter(LiveLine* line, std::string label, int64_t total);
  // Takes the line off the screen: a permanent line follows.
  ~TransferMeter();
  TransferMeter(const TransferMeter&) = delete;
  TransferMeter& operator=(const TransferMeter&) = delete;

  // Whether there is a line to draw on.
  bool shown() const { return line_ != nullptr; }

  // From any thread. The first count is where this run starts (a resumed
  // upload's position); the rate is measured from it.
  void update(int64_t done);
  void setTotal(int64_t total);

  // The meter as the callback a packing or a send takes: bytes done of the
  // total, from any thread. Empty without a line, so the caller counts
  // nothing for it.
  std::function<void(int64_t done, int64_t total)> observer();

 private:
  LiveLine* line_;
  std::string label_;
  std::mutex mutex_;
  int64_t total_;
  bool counting_ = false;
  int64_t before_ = 0;
  Clock::time_point started_{};
  Clock::time_point drawn_{};
};

}  // namespace gantrix
