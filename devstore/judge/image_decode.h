// The store's own reading of an uploaded image: the format from the file's
// signature, then a full decode of its pixels, so an image counts only when
// its data really holds the picture its header announces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devstore {

enum class ImageFormat { png, jpeg, gif, webp };

// The format whose signature the bytes start with, or nothing for any other
// content (BMP, text, an empty file).
std::optional<ImageFormat> imageFormatOf(std::string_view bytes);

// "png", "jpg", "gif", "webp": the extension the store serves the image under.
std::string_view extensionOf(ImageFormat format);

struct DecodedImage {
  int64_t width = 0;
  int64_t height = 0;
  std::string error;  // why it could not be decoded; empty when it was

  bool ok() const { return error.empty(); }
};

// Decodes every pixel of the image and gives the size of the picture the
// decoder produced. Images larger than the store would ever keep are refused
// from their announced size, before any pixel memory is taken.
DecodedImage decodeImage(std::string_view bytes, ImageFormat format);

}  // namespace devstore
