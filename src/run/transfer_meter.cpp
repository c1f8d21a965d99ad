/*
 * Turns byte counts into one line of progress text and redraws it at a limited pace. Counts reach
 * update() directly or through the callback from observer(). Under the mutex it notes where
 * counting began, drops redraws that come too soon and builds the text; the drawing itself happens
 * after the lock is released.
 */
#include "run/transfer_meter.h"

#include <algorithm>

#include <fmt/format.h>

#include "text/value_text.h"

namespace gantrix {

// A rate from less time than this jumps about too much to be worth showing.
constexpr std::chrono::milliseconds kSteadyAfter{500};

std::string clockText(std::chrono::seconds duration) {
  int64_t total = std::max<int64_t>(0, duration.count());
  // 3729 seconds split into 1, 2 and 9, which prints as "1:02:09".
  int64_t hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
  if (hours > 0) return fmt::format("{}:{:02}:{:02}", hours, minutes, seconds);
  return fmt::format("{}:{:02}", minutes, seconds);
}

std::string meterText(const std::string& label, int64_t done, int64_t total,
                      std::chrono::milliseconds elapsed, int64_t before) {
  // std::clamp needs its low bound not above its high one, so a negative total counts as 0 here.
  done = std::clamp<int64_t>(done, 0, std::max<int64_t>(total, 0));
  std::string text = fmt::format("  {} {} of {}", label, sizeText(done), sizeText(total));
  if (elapsed < kSteadyAfter) return text;
  int64_t moved = std::max<int64_t>(0, done - before);
  double perSecond = static_cast<double>(moved) * 1000 / static_cast<double>(elapsed.count());
  text += fmt::format("  {}/s", sizeText(static_cast<int64_t>(perSecond)));
  if (moved > 0 && perSecond > 0) {
    // The added 0.5 rounds to the nearest second: 30 bytes left at 4 a second is 7.5, shown as
    // "0:08".
    auto left = std::chrono::seconds(
        static_cast<int64_t>(static_cast<double>(total - done) / perSecond + 0.5));
    text += fmt::format("  {} left", clockText(left));
  }
  return text;
}

TransferMeter::TransferMeter(LiveLine* line, std::string label, int64_t total)
    : line_(line), label_(std::move(label)), total_(total) {}

TransferMeter::~TransferMeter() {
  if (line_ != nullptr) line_->erase();
}

void TransferMeter::setTotal(int64_t total) {
  std::lock_guard lock(mutex_);
  total_ = total;
}

// The callback holds `this`, so the meter must outlive whoever keeps it.
std::function<void(int64_t, int64_t)> TransferMeter::observer() {
  if (line_ == nullptr) return {};
  return [this](int64_t done, int64_t total) {
    // The total goes first because update() compares the count with it. Each call takes the mutex
    // by itself; holding it across both would deadlock.
    setTotal(total);
    update(done);
  };
}

void TransferMeter::update(int64_t done) {
  if (line_ == nullptr) return;
  std::string text;
  {
    std::lock_guard lock(mutex_);
    Clock::time_point now = Clock::now();
    if (!counting_) {
      counting_ = true;
      before_ = done;
      started_ = now;
    }
    // A session that starts over from an earlier byte: count from there.
    before_ = std::min(before_, done);
    // The last count is always drawn: the line ends on its total.
    if (now - drawn_ < kRedrawInterval && done < total_) return;
    // Moves only when a line is drawn, so skipped counts do not put off the next redraw.
    drawn_ = now;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_);
    text = meterText(label_, done, total_, elapsed, before_);
  }
  line_->draw(text);
}

}  // namespace gantrix
