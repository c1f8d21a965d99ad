#include "media/image_header.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <webp/decode.h>

#include "text/value_text.h"

// stb_image is compiled here, private to this file, with only the three
// formats the store takes. Its per-format header readers are called directly:
// the generic stbi_info tries every format in turn and keeps only the last
// failure, which would tell a user nothing about what is wrong with the file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#include <stb/stb_image.h>

namespace gantrix {
namespace {

// What the decoder may pull: at most kHeaderReadLimit bytes, and a note of
// whether it ran out of file, which turns "corrupt" into "truncated".
struct HeaderFeed {
  ImageBytes& bytes;
  size_t budget = kHeaderReadLimit;
  bool ranOut = false;

  size_t read(char* buffer, size_t capacity) {
    if (budget == 0) return 0;
    size_t count = bytes.read(buffer, std::min(capacity, budget));
    budget -= count;
    if (count == 0) ranOut = true;
    return count;
  }
};

int feedRead(void* user, char* data, int size) {
  if (size <= 0) return 0;
  return static_cast<int>(static_cast<HeaderFeed*>(user)->read(data, static_cast<size_t>(size)));
}

void feedSkip(void* user, int count) {
  if (count > 0) static_cast<HeaderFeed*>(user)->bytes.skip(count);
}

int feedEnd(void* user) {
  auto* feed = static_cast<HeaderFeed*>(user);
  return feed->budget == 0 || feed->bytes.atEnd();
}

using StbInfo = int (*)(stbi__context*, int*, int*, int*);

ImageHeader stbHeader(ImageBytes& bytes, StbInfo info, std::string_view format) {
  HeaderFeed feed{bytes};
  stbi_io_callbacks callbacks{feedRead, feedSkip, feedEnd};
  stbi__context context;
  stbi__start_callbacks(&context, &callbacks, &feed);
  int width = 0, height = 0, components = 0;
  bool read = info(&context, &width, &height, &components);
  // Past the end stb reads zeros, which can pass for a valid last field: a
  // header that needed a byte the file does not have is cut short, however
  // it parsed.
  if (feed.ranOut) return {0, 0, fmt::format("truncated {} header", format)};
  if (read) return {width, height, {}};
  if (feed.budget == 0)
    return {0, 0, fmt::format("no {} header in the first {}", format, sizeText(kHeaderReadLimit))};
  return {0, 0, fmt::format("invalid {} header ({})", format, stbi_failure_reason())};
}

std::string webpProblem(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "truncated WebP header";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported WebP feature";
    default:
      return "invalid WebP header";
  }
}

// Lossy, lossless and extended WebP all state their size within the first few
// dozen bytes; the extended form's canvas size is enough even when the image
// chunk lies beyond what was read.
ImageHeader webpHeader(ImageBytes& bytes) {
  constexpr size_t kWebPHeaderBytes = 4096;
  std::string prefix(kWebPHeaderBytes, '\0');
  size_t have = 0;
  while (have < prefix.size()) {
    size_t count = bytes.read(prefix.data() + have, prefix.size() - have);
    if (count == 0) break;
    have += count;
  }
  WebPBitstreamFeatures features;
  VP8StatusCode status =
      WebPGetFeatures(reinterpret_cast<const uint8_t*>(prefix.data()), have, &features);
  if (status != VP8_STATUS_OK) return {0, 0, webpProblem(status)};
  return {features.width, features.height, {}};
}

}  // namespace

ImageHeader readImageHeader(ImageBytes& bytes, std::string_view type) {
  if (type == "image/png") return stbHeader(bytes, stbi__png_info, "PNG");
  if (type == "image/jpeg") return stbHeader(bytes, stbi__jpeg_info, "JPEG");
  if (type == "image/gif") return stbHeader(bytes, stbi__gif_info, "GIF");
  if (type == "image/webp") return webpHeader(bytes);
  return {0, 0, fmt::format("no header reader for {}", type)};
}

}  // namespace gantrix
