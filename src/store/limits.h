// The limits the store puts on manifest fields. Lengths are bytes of the UTF-8
// text, except the app name, which counts characters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gantrix {

inline constexpr size_t kMaxVersionBytes = 32;
inline constexpr size_t kMaxTitleBytes = 255;
inline constexpr size_t kMaxDescriptionBytes = 10000;
inline constexpr size_t kMaxChangelogEntries = 100;
inline constexpr size_t kMaxVideoBytes = 255;
inline constexpr size_t kMaxEngineVersionBytes = 32;
inline constexpr size_t kMaxAppNameCharacters = 80;
// The largest build file the store takes, "5 GB": also the most a build
// archive may grow to while it is packed.
inline constexpr int64_t kMaxBuildFileSize = int64_t{5} << 30;
// Screenshots a build file may list: images plus media.gallery.
inline constexpr size_t galleryMax = 20;

}  // namespace gantrix
