// The error codes every upload route answers with the same meaning.
#pragma once

#include <cstdint>

namespace devstore {

inline constexpr int64_t kUploadUnreadable = 4037;
inline constexpr int64_t kBuildUnknown = 4038;
inline constexpr int64_t kBuildNotFound = 4039;
inline constexpr int64_t kInvalidField = 4041;
inline constexpr int64_t kTooLarge = 4043;
inline constexpr int64_t kChecksumMismatch = 4046;

}  // namespace devstore
