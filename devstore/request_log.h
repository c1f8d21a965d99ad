// Every request the services received, in arrival order, for tests to read
// back. The deploy key's values are never kept: only whether it matched.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>

#include <httplib.h>

#include "json.h"

namespace devstore {

class RequestLog {
 public:
  // Opens the entry of a request as it arrives; its id finishes it later.
  uint64_t begin(Json entry);
  // Adds the body and the status answered (0 for a dropped connection).
  void finish(uint64_t id, Json body, int status);
  Json list() const;
  void clear();

 private:
  // A long-running emulator must not grow without end; tests never get near.
  static constexpr size_t kMaxEntries = 2000;

  mutable std::mutex mutex_;
  std::deque<Json> entries_;
  uint64_t firstId_ = 0;  // the id of entries_.front()
  uint64_t dropped_ = 0;  // entries pushed out by kMaxEntries
};

// "ok", "wrong" or "missing": how the request's deploy key compares.
std::string keyVerdict(const httplib::Request& request, std::string_view accessToken,
                       std::string_view secretKey);

// The entry of a request as it arrives: method, path, query, headers (names
// lower-cased, deploy-key values left out), key, content type and length.
Json requestEntry(const httplib::Request& request, std::string_view key);

}  // namespace devstore
