#include "net/chunk_loop.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include <fmt/format.h>

#include "net/service_error.h"
#include "store/error_codes.h"
#include "text/value_text.h"

namespace gantrix::net {
namespace {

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

// A position as the reply gave it, for the message that rejects it: integers
// exactly, anything else as its value text.
std::string positionText(const Json& value) {
  return value.is_number_integer() ? value.dump() : valueText(value);
}

Session openSession(ChunkService& service, std::ostream& progress, int64_t size,
                    const Pause& pause) {
  Json data = withRetry(
      progress, "opening the upload session", [&service] { return service.openSession(); }, pause);
  const Json& id = member(data, "session_id");
  if (!id.is_string() || id.get<std::string>().empty())
    throw apiError(200, 0, "the upload service did not return a session_id");
  // A session without current_size starts at byte 0.
  Session session{.id = id.get<std::string>(),
                  .position = checkedPosition(member(data, "current_size"), size)};
  progress << fmt::format("  upload session {} ({} in {} chunks)\n", session.id, sizeText(size),
                          sizeText(kUploadChunkSize));
  // A rerun of an upload that was cut short carries on where the store stopped.
  if (session.position > 0)
    progress << fmt::format("  the store already holds {} of {}; resuming\n",
                            sizeText(session.position), sizeText(size));
  return session;
}

// Where the service says to go on after an accepted chunk.
int64_t nextPosition(const Json& data, int64_t position, int64_t length, int64_t size) {
  if (data.is_object() && data.contains("current_size"))
    return checkedPosition(data["current_size"], size);
  return position + length;
}

bool wrongPositionWithPlace(const Error& error) {
  if (!serviceCode(error, kWrongChunkPosition)) return false;
  int status = error.service().status;
  const Json& data = error.service().data();
  return (status == 400 || status == 409) && data.is_object() && data.contains("current_size");
}

}  // namespace

int64_t checkedPosition(const Json& value, int64_t size) {
  // Within the file, or the chunk's length and range would be computed from
  // a position no file has (and could overflow).
  const int64_t position = int64Of(value);
  if (position < 0 || position > size)
    throw apiError(200, 0,
                   fmt::format("the upload service returned an invalid position {} for a file of "
                               "{} bytes",
                               positionText(value), size));
  return position;
}

void checkCompleted(const Json& data) {
  const Json& fileUID = member(data, "file_uid");
  if (!fileUID.is_string() || fileUID.get_ref<const std::string&>().empty())
    throw apiError(200, 0, "the upload service did not return a file_uid");
}

void checkBytesSent(int64_t accepted, int64_t length, int64_t size) {
  if (accepted + length > kMaxSentPerSize * size)
    throw apiError(200, 0,
                   fmt::format("the upload service kept asking for bytes it already had; "
                               "stopped after {} bytes were sent for a file of {} bytes",
                               accepted, size));
}

int64_t chunkLength(int64_t position, int64_t size) {
  return std::min(kUploadChunkSize, size - position);
}

std::string contentRange(int64_t position, int64_t length, int64_t size) {
  return fmt::format("bytes {}-{}/{}", position, position + length - 1, size);
}

ChunkStep chunkFailureStep(const Error& error, int failures, int reopened) {
  if (serviceCode(error, kUploadSessionGone) && reopened < kMaxSessionReopens)
    return ChunkStep::Reopen;
  if (wrongPositionWithPlace(error) && failures < kMaxChunkFailures) return ChunkStep::Resume;
  bool retryable = shouldRetry(error) || serviceCode(error, kRetryChunk);
  if (!retryable || failures >= kMaxChunkFailures) return ChunkStep::GiveUp;
  return ChunkStep::Retry;
}

Json runChunkedUpload(ChunkService& service, std::ostream& progress, int64_t size,
                      const Pause& pause) {
  Session session = openSession(service, progress, size, pause);
  int64_t position = session.position;
  // Bytes of this session's chunks the service took. Failed sends are bounded
  // by the retry rules; this bounds a service that takes chunks but keeps
  // moving the position back. A reopened session starts the count again.
  int64_t accepted = 0;
  int failures = 0;
  int reopened = 0;
  while (position < size) {
    int64_t length = chunkLength(position, size);
    checkBytesSent(accepted, length, size);
    Json data;
    try {
      data = service.sendChunk(session.id, position, length);
    } catch (const Error& error) {
      ++failures;
      switch (chunkFailureStep(error, failures, reopened)) {
        case ChunkStep::Reopen:
          ++reopened;
          progress << fmt::format("  the upload session is gone; opening a new one ({}/{})\n",
                                  reopened, kMaxSessionReopens);
          session = openSession(service, progress, size, pause);
          position = session.position;
          accepted = 0;
          failures = 0;
          break;
        case ChunkStep::Resume:
          position = checkedPosition(error.service().data()["current_size"], size);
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
      continue;
    }
    // A reply that names file_uid at all ends the upload, for better or worse.
    if (data.is_object() && data.contains("file_uid")) {
      checkCompleted(data);
      progress << fmt::format("  uploaded {} (100%)\n", sizeText(size));
      return data;
    }
    accepted += length;
    position = nextPosition(data, position, length, size);
    progress << fmt::format("  uploaded {} of {} ({})\n", sizeText(position), sizeText(size),
                            percentText(position, size));
    failures = 0;
  }
  throw apiError(200, 0, "the upload finished without a file_uid");
}

}  // namespace gantrix::net
