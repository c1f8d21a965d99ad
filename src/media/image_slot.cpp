#include "media/image_slot.h"

#include <fmt/format.h>

#include "text/value_text.h"

namespace gantrix {

std::string ImageSlot::article() const {
  return "a " + name;
}

// Every slot of the store page is a band around 16:9; a slot with another
// aspect would name its own shape here.
std::string ImageSlot::shape() const {
  return "16:9";
}

const ImageSlot* slotOfKind(std::string_view kind) {
  if (kind == "cover") return &kCoverSlot;
  if (kind == "thumbnail") return &kThumbnailSlot;
  if (kind == "gallery") return &kScreenshotSlot;
  return nullptr;
}

std::string imageByteText(int64_t bytes) {
  constexpr int64_t kMiB = 1048576;
  if (bytes >= 1 && bytes % kMiB == 0) return fmt::format("{} MB", bytes / kMiB);
  return sizeText(bytes);
}

}  // namespace gantrix
