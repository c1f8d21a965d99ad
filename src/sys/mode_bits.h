// The Unix mode bits as numbers, for code that reads or writes them on any
// system (zip external attributes carry them whatever the packing system).
#pragma once

#include <cstdint>

namespace gantrix::mode {

inline constexpr uint32_t kTypeMask = 0170000;
inline constexpr uint32_t kDirectory = 0040000;
inline constexpr uint32_t kRegular = 0100000;
inline constexpr uint32_t kSymlink = 0120000;
inline constexpr uint32_t kOwnerWrite = 0200;

inline constexpr bool isDirectory(uint32_t mode) {
  return (mode & kTypeMask) == kDirectory;
}

}  // namespace gantrix::mode
