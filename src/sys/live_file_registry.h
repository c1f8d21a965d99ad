// The temporary files an interrupt handler must remove, kept where a signal
// handler (or Windows' console control thread) can read them: copies of the
// paths in fixed storage behind lock-free flags, because such a handler may
// neither allocate nor take locks and may run while an owner is mid-update.
// Internal to sys/; each system keeps paths in the form its delete call takes.
#pragma once

#include <atomic>
#include <cstring>
#include <string_view>

namespace gantrix {

template <typename Char>
class LiveFileRegistry {
 public:
  // The slot holding `path`, or -1 when the registry is full or the path too
  // long; the owner's guard still removes the file on every ordinary way out.
  int add(std::basic_string_view<Char> path) {
    if (path.size() >= kMaxPath) return -1;
    for (int i = 0; i < kSlots; ++i) {
      int expected = kFree;
      if (!slots_[i].state.compare_exchange_strong(expected, kFilling)) continue;
      std::memcpy(slots_[i].path, path.data(), path.size() * sizeof(Char));
      slots_[i].path[path.size()] = Char(0);
      slots_[i].state.store(kLive);
      return i;
    }
    return -1;
  }

  void remove(int slot) {
    if (slot >= 0) slots_[slot].state.store(kFree);
  }

  // Calls `visit` with each live path, NUL-terminated; safe in a handler.
  template <typename Visit>
  void forEachLive(Visit visit) {
    for (Slot& slot : slots_) {
      if (slot.state.load() == kLive) visit(static_cast<const Char*>(slot.path));
    }
  }

 private:
  static constexpr int kSlots = 32;
  static constexpr size_t kMaxPath = 4096;
  enum State : int { kFree = 0, kFilling = 1, kLive = 2 };
  struct Slot {
    std::atomic<int> state{kFree};
    Char path[kMaxPath];
  };
  static_assert(std::atomic<int>::is_always_lock_free);

  Slot slots_[kSlots];
};

}  // namespace gantrix
