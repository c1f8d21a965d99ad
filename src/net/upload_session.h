// Build files to the upload service: one streamed request up to 64 MiB,
// beyond that 16 MiB chunks in an upload session that survives dropped
// connections (retry with backoff), a service that lost track of the
// position (resume where it says) and an expired session (open a new one).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "net/chunk_loop.h"
#include "net/client.h"
#include "net/retry.h"
#include "store/limits.h"
#include "sys/file_handle.h"
#include "text/json.h"

namespace gantrix::net {

inline constexpr int64_t kSingleUploadLimit = int64_t{64} << 20;

// The file and what the service files it under.
struct BuildFileUpload {
  std::string path;  // its name is the one sent; opened only when `file` is null
  // The file already open, read by position and never reopened (a
  // temporary archive that has no name on disk).
  FileHandle* file = nullptr;
  int64_t size = 0;
  std::string checksum;  // SHA-256, lower-case hex
  std::string buildID;
  std::string os;
  std::string arch;
  std::string channel;
  std::string app;  // sent only when not empty
};

// Uploads the file in one request or in chunks, by its size; gives the data
// of the service's final reply (file_uid, status). Progress and retry lines
// go to `progress`; `sent`, when set, is told the file's bytes sent of its
// size as they go out. Throws the usage error "{} is {}; build files must be
// between 1 byte and 5 GB" before any request for a size out of range.
Json uploadBuildFile(Client& client, std::ostream& progress, const BuildFileUpload& file,
                     const Pause& pause = sleepBetweenAttempts, const SendProgress& sent = {});

// The chunked path of uploadBuildFile, for any size.
Json uploadInChunks(Client& client, std::ostream& progress, const BuildFileUpload& file,
                    const Pause& pause = sleepBetweenAttempts, const SendProgress& sent = {});

}  // namespace gantrix::net
