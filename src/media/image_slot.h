// The places a store-page image can go, and the limits each one sets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gantrix {

struct ImageSlot {
  std::string name;  // used in messages: "cover", "thumbnail", "screenshot"
  int64_t minW = 0;
  int64_t minH = 0;
  int64_t maxW = 0;
  int64_t maxH = 0;
  double ratioMin = 0;  // width / height, both bounds allowed
  double ratioMax = 0;
  int64_t maxBytes = 0;  // a file of exactly this size passes

  // "a cover", "a thumbnail", "a screenshot".
  std::string article() const;
  // The aspect the ratio band stands for, as messages name it.
  std::string shape() const;
};

inline const ImageSlot kThumbnailSlot{"thumbnail", 960, 540, 1920, 1080, 1.7, 1.85, 5242880};
inline const ImageSlot kCoverSlot{"cover", 1024, 576, 2048, 1152, 1.7, 1.85, 8388608};
inline const ImageSlot kScreenshotSlot{"screenshot", 1280, 720, 2048, 1152, 1.7, 1.85, 10485760};

// The slot an upload of that kind is checked against: cover, thumbnail, and
// screenshot for gallery; nullptr for any other kind.
const ImageSlot* slotOfKind(std::string_view kind);

// One image of a build file and the slot it is meant for.
struct SlotImage {
  std::string path;  // as the user wrote it
  ImageSlot slot;
};

// A byte count for image messages: whole mebibytes as "{} MB" (the slot limits
// read 5 MB, 8 MB, 10 MB), anything else as sizeText gives it.
std::string imageByteText(int64_t bytes);

}  // namespace gantrix
