// Work on the items of a long list done ahead of the one who needs it, on
// helper threads, and handed over in list order: take(i) gives what
// preparing item i gave, or throws what it threw, as preparing it right then
// on the calling thread would have, only without the wait. For the packer,
// opening, checking and reading each of 50,000 small files is one system
// call after another, and took longer than compressing them.
//
// At most `ahead` items are prepared beyond the last one taken, which bounds
// what they hold (bytes, open files); items prepared but never taken are
// dropped with the prefetch.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace gantrix {

template <typename T>
class OrderedPrefetch {
 public:
  // `prepare` is called once per item below `count`, from any of `helpers`
  // threads at once; with no helpers, take() calls it itself.
  OrderedPrefetch(size_t count, unsigned helpers, size_t ahead, std::function<T(size_t)> prepare)
      : count_(count), ahead_(std::max<size_t>(ahead, 1)), prepare_(std::move(prepare)) {
    slots_.resize(ahead_);
    try {
      for (unsigned i = 0; i < helpers && i < count; ++i) threads_.emplace_back([this] { help(); });
    } catch (...) {
      // No thread to be had: those started go on, or take() does the work.
    }
  }

  // Stops the helpers (each finishes the item it holds) and waits for them.
  ~OrderedPrefetch() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    roomWait_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  OrderedPrefetch(const OrderedPrefetch&) = delete;
  OrderedPrefetch& operator=(const OrderedPrefetch&) = delete;

  // Item i's result; the items are taken in order, 0 first.
  T take(size_t i) {
    if (threads_.empty()) return prepare_(i);
    Slot slot;
    bool refill = false;
    {
      std::unique_lock lock(mutex_);
      readyWait_.wait(lock, [&] { return slots_[i % ahead_].ready; });
      slot = std::exchange(slots_[i % ahead_], Slot{});
      ++taken_;
      refill = taken_ + ahead_ - next_ == refillRoom();
    }
    // The helpers wait only when there is no room at all, and are woken
    // once there is room for many items: a wake-up per item taken would
    // cost more than preparing a small file.
    if (refill) roomWait_.notify_all();
    if (slot.failure) std::rethrow_exception(slot.failure);
    return std::move(*slot.value);
  }

 private:
  struct Slot {
    std::optional<T> value;
    std::exception_ptr failure;
    bool ready = false;
  };

  size_t refillRoom() const { return std::max<size_t>(ahead_ / 2, 1); }

  void help() {
    for (;;) {
      size_t i = 0;
      {
        std::unique_lock lock(mutex_);
        roomWait_.wait(lock,
                       [&] { return stopped_ || next_ == count_ || next_ < taken_ + ahead_; });
        if (stopped_ || next_ == count_) return;
        i = next_++;
      }
      // Item i's slot held item i - ahead, which is taken by now.
      Slot slot{.ready = true};
      try {
        slot.value.emplace(prepare_(i));
      } catch (...) {
        slot.failure = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        slots_[i % ahead_] = std::move(slot);
      }
      readyWait_.notify_one();
    }
  }

  const size_t count_, ahead_;
  std::function<T(size_t)> prepare_;
  std::mutex mutex_;
  std::condition_variable readyWait_, roomWait_;
  std::vector<Slot> slots_;  // item i in slot i % ahead_
  size_t next_ = 0;          // the next item for a helper to prepare
  size_t taken_ = 0;         // items taken so far
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace gantrix
