// The store page's image slots as the store enforces them: byte, pixel and
// aspect limits per slot, judged on the decoded image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devstore {

struct MediaSlot {
  const char* name;  // "cover", "thumbnail", "screenshot"
  int64_t minWidth, minHeight;
  int64_t maxWidth, maxHeight;
  double minAspect, maxAspect;  // width / height, both bounds allowed
  int64_t maxBytes;
};

// The slot of an upload kind: cover, thumbnail, or screenshot for gallery;
// nullptr for any other kind.
const MediaSlot* mediaSlotOfKind(std::string_view kind);

// Why the image of `size` bytes cannot go to the slot, or nothing when it
// fits. `bytes` holds the image (it may stop short of `size` when the image is
// refused on its size anyway); `name` stands for it in the text.
std::optional<std::string> slotRefusal(std::string_view name, std::string_view bytes, int64_t size,
                                       const MediaSlot& slot);

}  // namespace devstore
