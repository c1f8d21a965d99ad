// Width and height of an image, read from its header without decoding any
// pixel data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "media/image_bytes.h"

namespace gantrix {

// The most header bytes a reader takes. Segments a reader does not need (a
// JPEG's metadata, a PNG's text chunks) are skipped, not read, so a real
// header fits easily; a file that needs more is refused as corrupt, which
// keeps a hostile file from being read whole.
inline constexpr size_t kHeaderReadLimit = 256 * 1024;

struct ImageHeader {
  int64_t width = 0;
  int64_t height = 0;
  std::string error;  // empty when the header was read; the reason otherwise

  bool ok() const { return error.empty(); }
};

// Reads the header of an image of the sniffed `type` (image/png, image/jpeg,
// image/gif or image/webp) from the current position of `bytes`, normally
// its start. Never allocates more than a few kilobytes.
ImageHeader readImageHeader(ImageBytes& bytes, std::string_view type);

}  // namespace gantrix
