/*
 * Judges one image against the limits of one slot and words the refusal. mediaSlotOfKind picks the
 * slot from a constant table, and slotRefusal runs the checks in a fixed order: byte size,
 * signature, full decode, then pixel size and aspect. The first failure ends it, so the costly
 * decode runs only on data that passed the cheap checks.
 */
#include "judge/media_slots.h"

#include <fmt/format.h>

#include "judge/image_decode.h"

namespace devstore {
namespace {

constexpr int64_t kMiB = 1048576;

// The aspect bounds leave room around 16:9, about 1.778: 1024x600 is 1.707 and fits a cover,
// 1024x640 is 1.6 and does not.
constexpr MediaSlot kThumbnail{"thumbnail", 960, 540, 1920, 1080, 1.7, 1.85, 5 * kMiB};
constexpr MediaSlot kCover{"cover", 1024, 576, 2048, 1152, 1.7, 1.85, 8 * kMiB};
constexpr MediaSlot kScreenshot{"screenshot", 1280, 720, 2048, 1152, 1.7, 1.85, 10 * kMiB};

std::optional<std::string> sizeRefusal(std::string_view name, int64_t width, int64_t height,
                                       const MediaSlot& slot) {
  if (width < slot.minWidth || height < slot.minHeight)
    return fmt::format("{} is {}x{}; a {}'s minimum is {}x{}", name, width, height, slot.name,
                       slot.minWidth, slot.minHeight);
  if (width > slot.maxWidth || height > slot.maxHeight)
    return fmt::format("{} is {}x{}; a {}'s maximum is {}x{}", name, width, height, slot.name,
                       slot.maxWidth, slot.maxHeight);
  // The minimum above keeps the height from being zero here.
  double aspect = static_cast<double>(width) / static_cast<double>(height);
  if (aspect < slot.minAspect || aspect > slot.maxAspect)
    return fmt::format("{} is {}x{}; a {} must be 16:9", name, width, height, slot.name);
  return std::nullopt;
}

}  // namespace

// The pointer refers to a constant with static lifetime, so callers may keep it and must not free
// it.
const MediaSlot* mediaSlotOfKind(std::string_view kind) {
  if (kind == "cover") return &kCover;
  if (kind == "thumbnail") return &kThumbnail;
  if (kind == "gallery") return &kScreenshot;
  return nullptr;
}

std::optional<std::string> slotRefusal(std::string_view name, std::string_view bytes, int64_t size,
                                       const MediaSlot& slot) {
  // Has to come first: `bytes` may be cut short for an oversized image, and decoding it would give
  // a misleading "not a whole image".
  if (size > slot.maxBytes)
    return fmt::format("{} is {} bytes; a {} can be at most {} MB", name, size, slot.name,
                       slot.maxBytes / kMiB);
  std::optional<ImageFormat> format = imageFormatOf(bytes);
  if (!format) return fmt::format("{} is not a PNG, JPEG, GIF or WebP image", name);
  DecodedImage image = decodeImage(bytes, *format);
  if (!image.ok()) return fmt::format("{} is not a whole image: {}", name, image.error);
  return sizeRefusal(name, image.width, image.height, slot);
}

}  // namespace devstore
