// The store's state: one JSON document behind one mutex, saved to the state
// file (when there is one) after every change. Kept as JSON on purpose: a
// test can seed any value, odd types included, and see the client cope.
//
// Layout: {"game": {...}, "media": {...}, "builds": [...]}; later domains add
// their own top-level members.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "json.h"

namespace devstore {

class Store {
 public:
  // Starts from `initial`, with the state file (when it exists) merged over
  // it, and writes the file at once so a bad path shows at start. Throws
  // std::runtime_error when the file cannot be read, parsed or written.
  Store(Json initial, std::string stateFile);

  Json snapshot() const;
  // Reads under the lock, without a copy of the whole state.
  template <typename F>
  auto read(F&& reader) const {
    std::lock_guard lock(mutex_);
    return reader(static_cast<const Json&>(data_));
  }
  // Changes the state under the lock and saves it.
  void update(const std::function<void(Json&)>& change);
  // A JSON merge patch (RFC 7386): objects merge, null removes, others replace.
  Json merge(const Json& patch);
  void save() const;

 private:
  void saveLocked() const;

  mutable std::mutex mutex_;
  Json data_;
  std::string file_;
};

// A fresh emulator's state: one demo game, no images, no builds.
Json demoState(int port);

}  // namespace devstore
