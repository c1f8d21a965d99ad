// Retries with growing pauses: transient failures (a network error, a service
// status of 429 or at least 500) are tried again up to 5 attempts in all, each
// retry announced on the progress stream. A service that says how long to wait
// (Retry-After on a 429 or 503) is believed, within a cap.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/error.h"
#include "text/json.h"

namespace gantrix::net {

inline constexpr int kMaxAttempts = 5;

// The longest wait a Retry-After can ask for; a longer one is cut to this.
inline constexpr std::chrono::seconds kMaxServerWait{60};

// The pause before retry n (from 1): 1 s doubled n - 1 times, at most 30 s.
std::chrono::seconds retryBackoff(int n);

// What to wait before retry n after `error`, and whether the service asked.
struct RetryWait {
  std::chrono::seconds duration;
  bool serverAsked = false;
};

// The Retry-After of a 429 or 503 reply (at most kMaxServerWait), else
// retryBackoff(n).
RetryWait retryWait(const Error& error, int n);

// "2s", or "12s (server asked)" when the service chose the wait.
std::string retryWaitText(const RetryWait& wait);

// A whole-second duration in the compact form: "1s", "30s", "1m30s".
std::string durationText(std::chrono::seconds duration);

// Waits between attempts. Replaced in tests so they never sleep.
using Pause = std::function<void(std::chrono::seconds)>;

// Sleeps for the duration.
void sleepBetweenAttempts(std::chrono::seconds duration);

// Sleeps for the duration times `scale` (the printed text keeps the nominal
// duration), so end-to-end tests can run the real schedule quickly.
Pause scaledPause(double scale);

// Whether a failed attempt is worth another.
using RetryTest = std::function<bool(const Error&)>;

// Runs the operation until it succeeds, fails with an error `retryable`
// refuses, or has run kMaxAttempts times; gives its result or throws its last
// error unchanged. Each retry writes
//   "  <label> failed (<first line of the error>); retrying in 2s (2/4)"
// to `progress` and pauses.
Json withRetry(std::ostream& progress, std::string_view label,
               const std::function<Json()>& operation, const Pause& pause = sleepBetweenAttempts,
               const RetryTest& retryable = {});

}  // namespace gantrix::net
