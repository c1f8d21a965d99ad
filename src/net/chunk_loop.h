// The loop of a chunked upload, apart from the requests it makes, so that
// its decisions (advance, resume, reopen, retry, give up) can be driven by a
// scripted service in tests.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/error.h"
#include "net/retry.h"
#include "text/json.h"

namespace gantrix::net {

inline constexpr int64_t kUploadChunkSize = int64_t{16} << 20;
inline constexpr int kMaxSessionReopens = 3;
inline constexpr int kMaxChunkFailures = 5;  // in a row, for one chunk
// The most bytes sent in one session's accepted chunks, as a multiple of the
// file's size: a service that keeps moving the position back would otherwise
// be fed the file forever.
inline constexpr int64_t kMaxSentPerSize = 3;

// The two requests of a chunked upload. Each is one attempt: gives the
// reply's data or throws its gantrix::Error.
class ChunkService {
 public:
  virtual ~ChunkService() = default;
  virtual Json openSession() = 0;
  virtual Json sendChunk(const std::string& sessionID, int64_t position, int64_t length) = 0;
};

// Sends a file of `size` bytes through the service and gives the data of the
// reply that holds file_uid.
Json runChunkedUpload(ChunkService& service, std::ostream& progress, int64_t size,
                      const Pause& pause);

// What a failed chunk leads to, by the first rule that applies.
enum class ChunkStep {
  Reopen,  // the session is gone: open a new one (at most 3 times)
  Resume,  // the service expects another position: continue there at once
  GiveUp,  // not worth another attempt, or 5 failures of this chunk in a row
  Retry,   // pause, then send the same chunk again
};

// `failures` counts this chunk's failures including this one; `reopened` the
// sessions opened again so far in this upload.
ChunkStep chunkFailureStep(const Error& error, int failures, int reopened);

// "bytes {}-{}/{}": the first and last byte of the chunk and the file's size.
std::string contentRange(int64_t position, int64_t length, int64_t size);

// A current_size from the service (a session, a chunk reply, a 4044 error's
// data) as a position in a file of `size` bytes: a whole number from 0 to
// size, null counting as 0. Throws the service error "the upload service
// returned an invalid position N for a file of M bytes" for anything else.
int64_t checkedPosition(const Json& value, int64_t size);

// Checks the data of a reply that ends an upload (the single request's, the last
// chunk's), when it names the stored file: a non-empty file_uid text. Throws
// the service error "the upload service did not return a file_uid" for
// anything else, so no upload counts as done without a file.
void checkCompleted(const Json& data);

// Throws a service error when a chunk of `length` bytes after `accepted`
// would pass kMaxSentPerSize times `size`.
void checkBytesSent(int64_t accepted, int64_t length, int64_t size);

// The next chunk's length from `position`: 16 MiB, or what is left.
int64_t chunkLength(int64_t position, int64_t size);

}  // namespace gantrix::net
