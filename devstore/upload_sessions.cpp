/*
 * Keeps the open uploads in a map from id to session, guarded by mutex_. A find restarts a
 * session's idle time; there is no timer here, so expired sessions go only when open or find runs.
 * Locks nest mutex_ first, then a session's own, so code holding a session's mutex must not call
 * in.
 */
#include "upload_sessions.h"

#include <algorithm>

#include "uid.h"

namespace devstore {

bool sameUpload(const UploadTarget& a, const UploadTarget& b) {
  // The file name is left out: a client names its temporary archive anew on
  // every run, and a rerun of the same bytes must still find its session.
  return a.buildID == b.buildID && a.os == b.os && a.arch == b.arch && a.channel == b.channel &&
         a.app == b.app && a.checksum == b.checksum && a.totalSize == b.totalSize;
}

void UploadSessions::dropExpiredLocked(Clock::time_point now) {
  for (auto entry = sessions_.begin(); entry != sessions_.end();) {
    // Strictly more than ttl_: a session idle for exactly that long stays.
    if (now - entry->second.touched > ttl_) {
      // A caller may still hold the pointer find gave it; the flag tells it that the session has
      // left the map.
      entry->second.session->closed = true;
      entry = sessions_.erase(entry);
    } else {
      ++entry;
    }
  }
}

std::optional<std::string> UploadSessions::open(const UploadTarget& target) {
  std::lock_guard lock(mutex_);
  Clock::time_point now = Clock::now();
  dropExpiredLocked(now);
  auto session = std::make_shared<UploadSession>();
  session->target = target;
  auto same = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& entry) {
    return sameUpload(entry.second.session->target, target);
  });
  if (same != sessions_.end()) {
    UploadSession& old = *same->second.session;
    // A chunk still being received into the old session finishes first.
    std::lock_guard oldLock(old.mutex);
    // Count, hash and file describe the same bytes, so they go over together: after a takeover at
    // 300 bytes the new session goes on from 300.
    session->received = old.received;
    session->sum = old.sum.copy();
    session->data = std::move(old.data);
    old.closed = true;
    sessions_.erase(same);
  } else {
    // A takeover swaps one session for another, so only this branch can grow the map.
    if (sessions_.size() >= maxOpen_) return std::nullopt;
    session->data = gantrix::TempFile::createNamed("devstore-session-*.part");
  }
  std::string id = newUID();
  sessions_[id] = {std::move(session), now};
  return id;
}

std::shared_ptr<UploadSession> UploadSessions::find(const std::string& id) {
  std::lock_guard lock(mutex_);
  Clock::time_point now = Clock::now();
  dropExpiredLocked(now);
  auto entry = sessions_.find(id);
  if (entry == sessions_.end()) return nullptr;
  entry->second.touched = now;
  return entry->second.session;
}

void UploadSessions::close(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto entry = sessions_.find(id);
  if (entry == sessions_.end()) return;
  entry->second.session->closed = true;
  sessions_.erase(entry);
}

}  // namespace devstore
