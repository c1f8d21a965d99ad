/*
 * Runs an operation until it succeeds or its error is no longer worth another attempt. withRetry()
 * asks the retry test first, then retryWait() for the length of the pause, announces it and hands
 * it to the pause function.
 */
#include "net/retry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <thread>

#include <fmt/format.h>

#include "core/error.h"
#include "net/service_error.h"

namespace gantrix::net {
namespace {

constexpr std::chrono::seconds kMaxPause{30};

}  // namespace

std::chrono::seconds retryBackoff(int n) {
  // 2^5 already passes the cap; stopping there also keeps the shift small.
  if (n > 5) return kMaxPause;
  // n must be at least 1, or the shift count turns negative. Retries 1 to 5 wait 1, 2, 4, 8 and 16
  // s.
  return std::min(kMaxPause, std::chrono::seconds(int64_t{1} << (n - 1)));
}

RetryWait retryWait(const Error& error, int n) {
  if (error.isService()) {
    const ServiceFailure& failure = error.service();
    bool mayAsk = failure.status == 429 || failure.status == 503;
    if (mayAsk && failure.retryAfter) {
      // A request for 90 s becomes 60 s and a negative one becomes 0.
      int64_t asked = std::clamp<int64_t>(*failure.retryAfter, 0, kMaxServerWait.count());
      return {std::chrono::seconds(asked), true};
    }
  }
  return {retryBackoff(n), false};
}

std::string retryWaitText(const RetryWait& wait) {
  std::string text = durationText(wait.duration);
  return wait.serverAsked ? text + " (server asked)" : text;
}

std::string durationText(std::chrono::seconds duration) {
  int64_t total = duration.count();
  // 3725 s prints as 1h2m5s; lower units stay even when zero, so 3600 s is 1h0m0s.
  int64_t hours = total / 3600, minutes = total % 3600 / 60, seconds = total % 60;
  if (hours > 0) return fmt::format("{}h{}m{}s", hours, minutes, seconds);
  if (minutes > 0) return fmt::format("{}m{}s", minutes, seconds);
  return fmt::format("{}s", seconds);
}

void sleepBetweenAttempts(std::chrono::seconds duration) {
  std::this_thread::sleep_for(duration);
}

Pause scaledPause(double scale) {
  if (scale == 1.0) return sleepBetweenAttempts;
  return [scale](std::chrono::seconds duration) {
    // Counting in double keeps fractions: 2 s at scale 0.01 sleeps 20 ms.
    std::this_thread::sleep_for(
        std::chrono::duration<double>(static_cast<double>(duration.count()) * scale));
  };
}

Json withRetry(std::ostream& progress, std::string_view label,
               const std::function<Json()>& operation, const Pause& pause,
               const RetryTest& retryable) {
  for (int attempt = 1;; ++attempt) {
    try {
      return operation();
    } catch (const Error& error) {
      // An empty test falls back to shouldRetry(); a given one replaces it entirely.
      bool worthIt = retryable ? retryable(error) : shouldRetry(error);
      // The fifth failure is rethrown without a pause, so at most four retries are announced. The
      // bare throw passes on the same exception object.
      if (!worthIt || attempt == kMaxAttempts) throw;
      RetryWait wait = retryWait(error, attempt);
      progress << fmt::format("  {} failed ({}); retrying in {} ({}/{})\n", label, firstLine(error),
                              retryWaitText(wait), attempt, kMaxAttempts - 1)
               << std::flush;
      pause(wait.duration);
    }
  }
}

}  // namespace gantrix::net
