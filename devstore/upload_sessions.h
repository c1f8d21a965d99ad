// The upload sessions of chunked build uploads: what each one is for, the
// bytes received so far (on disk, in one temporary file) and the SHA-256 of
// them, kept up to date chunk by chunk so the last chunk is verified without
// reading the file again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sha256.h"
#include "sys/temp_file.h"

namespace devstore {

// What a session uploads: one build file, as the opening request names it.
struct UploadTarget {
  std::string buildID;
  std::string os;
  std::string arch;
  std::string channel;
  std::string app;
  std::string checksum;
  std::string filename;
  int64_t totalSize = 0;

  bool operator==(const UploadTarget&) const = default;
};

// Whether two openings are for the same upload: the same build and platform
// and the same bytes (checksum and size), whatever the file is called.
bool sameUpload(const UploadTarget& a, const UploadTarget& b);

struct UploadSession {
  std::mutex mutex;  // one chunk at a time
  UploadTarget target;
  int64_t received = 0;  // bytes accepted, all at the start of `data`
  Sha256 sum;            // of the bytes accepted
  gantrix::TempFile data;
  std::atomic<bool> closed = false;  // finished, expired or taken over: its id is gone
};

class UploadSessions {
 public:
  using Clock = std::chrono::steady_clock;

  // Idle sessions expire after `ttl`; at most `maxOpen` are open at once.
  UploadSessions(std::chrono::seconds ttl, size_t maxOpen) : ttl_(ttl), maxOpen_(maxOpen) {}

  // A new session id for the target, or nothing when too many are open. A
  // live session for the same upload (sameUpload) hands its bytes to the new
  // one (which then starts past 0) and its own id stops working, as after a
  // restart of the client.
  std::optional<std::string> open(const UploadTarget& target);
  // The live session of that id, or nullptr (unknown, expired, closed).
  std::shared_ptr<UploadSession> find(const std::string& id);
  // Forgets the session; its bytes go with it.
  void close(const std::string& id);

 private:
  struct Entry {
    std::shared_ptr<UploadSession> session;
    Clock::time_point touched;
  };
  void dropExpiredLocked(Clock::time_point now);

  std::mutex mutex_;
  std::map<std::string, Entry> sessions_;
  std::chrono::seconds ttl_;
  size_t maxOpen_;
};

}  // namespace devstore
