#include "net/chunk_loop.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include <fmt/format.h>

#include "net/service_error.h"
#include "text/value_text.h"

namespace gantrix::net {
namespace {

constexpr int64_t kWrongPosition = 4044;
constexpr int64_t kSessionGone = 4045;
constexpr int64_t kRetryChunk = 4047;

struct Session {
  std::string id;
  int64_t position = 0;
};

bool serviceCode(const Error& error, int64_t code) {
  return error.isService() && error.service().code == code;
}

// printf rounds the exact binary value with ties to even, as every
// percentage of an upload has always been shown.
std::string percentText(int64_t position, int64_t size) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0f%%",
                static_cast<double>(position) * 100 / static_cast<double>(size));
  return buffer;
}

Session openSession(ChunkService& service, std::ostream& progress, int64_t size,
                    const Pause& pause) {
  Json data = withRetry(
      progress, "opening the upload session", [&service] { return service.openSession(); }, pause);
  const Json& id = member(data, "session_id");
  Session session{.id = id.is_string() ? id.get<std::string>() : "",
                  .position = int64Of(member(data, "current_size"))};
  if (session.id.empty()) throw apiError(200, 0, "the upload service did not return a session_id");
  progress << fmt::format("  upload session {} ({} in {} chunks)\n", session.id, sizeText(size),
                          sizeText(kUploadChunkSize));
  return session;
}

// Where the service says to go on after an accepted chunk.
int64_t nextPosition(const Json& data, int64_t position, int64_t length) {
  if (data.is_object() && data.contains("current_size")) return int64Of(data["current_size"]);
  return position + length;
}

bool wrongPositionWithPlace(const Error& error) {
  if (!serviceCode(error, kWrongPosition)) return false;
  int status = error.service().status;
  const Json& data = error.service().data();
  return (status == 400 || status == 409) && data.is_object() && data.contains("current_size");
}

}  // namespace

int64_t chunkLength(int64_t position, int64_t size) {
  return std::min(kUploadChunkSize, size - position);
}

std::string contentRange(int64_t position, int64_t length, int64_t size) {
  return fmt::format("bytes {}-{}/{}", position, position + length - 1, size);
}

ChunkStep chunkFailureStep(const Error& error, int failures, int reopened) {
  if (serviceCode(error, kSessionGone) && reopened < kMaxSessionReopens) return ChunkStep::Reopen;
  if (wrongPositionWithPlace(error) && failures < kMaxChunkFailures) return ChunkStep::Resume;
  bool retryable = shouldRetry(error) || serviceCode(error, kRetryChunk);
  if (!retryable || failures >= kMaxChunkFailures) return ChunkStep::GiveUp;
  return ChunkStep::Retry;
}

Json runChunkedUpload(ChunkService& service, std::ostream& progress, int64_t size,
                      const Pause& pause) {
  Session session = openSession(service, progress, size, pause);
  int64_t position = session.position;
  int failures = 0;
  int reopened = 0;
  while (position < size) {
    int64_t length = chunkLength(position, size);
    try {
      Json data = service.sendChunk(session.id, position, length);
      if (data.is_object() && data.contains("file_uid")) {
        progress << fmt::format("  uploaded {} (100%)\n", sizeText(size));
        return data;
      }
      position = nextPosition(data, position, length);
      progress << fmt::format("  uploaded {} of {} ({})\n", sizeText(position), sizeText(size),
                              percentText(position, size));
      failures = 0;
      continue;
    } catch (const Error& error) {
      ++failures;
      switch (chunkFailureStep(error, failures, reopened)) {
        case ChunkStep::Reopen:
          ++reopened;
          progress << fmt::format("  the upload session is gone; opening a new one ({}/{})\n",
                                  reopened, kMaxSessionReopens);
          session = openSession(service, progress, size, pause);
          position = session.position;
          failures = 0;
          break;
        case ChunkStep::Resume:
          position = int64Of(error.service().data()["current_size"]);
          progress << fmt::format("  resuming at byte {}\n", position);
          break;
        case ChunkStep::GiveUp:
          throw;
        case ChunkStep::Retry: {
          RetryWait wait = retryWait(error, failures);
          progress << fmt::format("  chunk at byte {} failed ({}); retrying in {} ({}/{})\n",
                                  position, firstLine(error), retryWaitText(wait), failures,
                                  kMaxChunkFailures - 1);
          pause(wait.duration);
          break;
        }
      }
    }
  }
  throw apiError(200, 0, "the upload finished without a file_uid");
}

}  // namespace gantrix::net
