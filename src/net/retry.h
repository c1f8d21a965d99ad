// Retries with growing pauses for the upload requests: transient failures (a
// network error, a service status of 429 or at least 500) are tried again up
// to 5 attempts in all, each retry announced on the progress stream.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "text/json.h"

namespace gantrix::net {

inline constexpr int kMaxAttempts = 5;

// The pause before retry n (from 1): 1 s doubled n - 1 times, at most 30 s.
std::chrono::seconds retryBackoff(int n);

// A whole-second duration in the compact form: "1s", "30s", "1m30s".
std::string durationText(std::chrono::seconds duration);

// Waits between attempts. Replaced in tests so they never sleep.
using Pause = std::function<void(std::chrono::seconds)>;

// Sleeps for the duration.
void sleepBetweenAttempts(std::chrono::seconds duration);

// Sleeps for the duration times `scale` (the printed text keeps the nominal
// duration), so end-to-end tests can run the real schedule quickly.
Pause scaledPause(double scale);

// Runs the operation until it succeeds, fails with an error not worth a retry,
// or has run kMaxAttempts times; gives its result or throws its last error
// unchanged. Each retry writes
//   "  <label> failed (<first line of the error>); retrying in 2s (2/4)"
// to `progress` and pauses.
Json withRetry(std::ostream& progress, std::string_view label,
               const std::function<Json()>& operation, const Pause& pause = sleepBetweenAttempts);

}  // namespace gantrix::net
