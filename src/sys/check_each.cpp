#include "sys/check_each.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace gantrix {
namespace {

// Items handed out at a time: enough to make the hand-out cheap, few enough
// that a failure near the start stops the others soon.
constexpr size_t kChunk = 64;

}  // namespace

void checkEach(size_t count, unsigned threads, const std::function<void(size_t)>& check) {
  const size_t chunks = (count + kChunk - 1) / kChunk;
  const size_t workers = std::clamp<size_t>(threads, 1, std::max<size_t>(chunks, 1));
  std::atomic<size_t> next{0};
  // The lowest item that failed so far, and what it threw. Every chunk that
  // starts below it is checked up to its own first failure, so the lowest
  // found is the lowest there is.
  std::atomic<size_t> failedAt{std::numeric_limits<size_t>::max()};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto work = [&] {
    for (;;) {
      const size_t start = next.fetch_add(1) * kChunk;
      if (start >= count || start > failedAt.load()) return;
      for (size_t i = start; i < std::min(count, start + kChunk); ++i) {
        try {
          check(i);
        } catch (...) {
          std::lock_guard lock(failureMutex);
          if (i < failedAt.load()) {
            failedAt.store(i);
            failure = std::current_exception();
          }
          break;
        }
      }
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (size_t i = 1; i < workers; ++i) helpers.emplace_back(work);
  } catch (...) {
    // No thread to be had: the caller's does the rest.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace gantrix
