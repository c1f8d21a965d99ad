// The error codes the store answers with, by what they mean. The emulator
// keeps its own copies: it includes nothing from here, so that a change on our
// side cannot make it agree with us by accident.
#pragma once

#include <cstdint>

namespace gantrix {

// The deploy key was rejected.
inline constexpr int64_t kBadDeployKey = 4025;
// A build field is missing or too long.
inline constexpr int64_t kBadBuildFields = 4026;
// The upload body could not be read.
inline constexpr int64_t kUnreadableUploadBody = 4037;
// The build could not be identified.
inline constexpr int64_t kUnknownBuildID = 4038;
// No such build for the key's game.
inline constexpr int64_t kBuildNotFound = 4039;
// The os, arch, channel, checksum or filename is invalid.
inline constexpr int64_t kBadFileFields = 4041;
// A build or symbol file over its limit.
inline constexpr int64_t kFileTooLarge = 4043;
// The chunk does not continue the session.
inline constexpr int64_t kWrongChunkPosition = 4044;
// The upload session expired or is unknown.
inline constexpr int64_t kUploadSessionGone = 4045;
// The checksum does not match the bytes received.
inline constexpr int64_t kChecksumMismatch = 4046;
// Send the chunk again, whatever the status.
inline constexpr int64_t kRetryChunk = 4047;
// Not a Breakpad symbol file or a zip of them.
inline constexpr int64_t kBadSymbolFile = 4049;
// The game owner has not verified their email.
inline constexpr int64_t kEmailNotVerified = 4096;
// Kind, position, file count or part name is wrong.
inline constexpr int64_t kBadMediaRequest = 4150;
// An image does not fit its slot.
inline constexpr int64_t kImageDoesNotFit = 4151;
// The gallery would pass its maximum.
inline constexpr int64_t kGalleryFull = 4152;
// A public listing keeps its cover and thumbnail.
inline constexpr int64_t kListingNeedsImage = 4153;
// The order does not list every gallery image once.
inline constexpr int64_t kBadGalleryOrder = 4154;
// A builds list filter is invalid.
inline constexpr int64_t kBadBuildFilter = 4166;
// Too many requests.
inline constexpr int64_t kRateLimited = 4290;
// Too many open upload sessions for the game.
inline constexpr int64_t kTooManyUploadSessions = 4291;

}  // namespace gantrix
