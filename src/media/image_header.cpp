#include "media/image_header.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <webp/decode.h>

#include "text/value_text.h"

// stb_image is compiled here, private to this file, for the PNG and GIF
// headers. JPEG has a reader of our own below: stb's builds the Huffman tables
// on the way to the frame header, and a crafted table overran its arrays; a
// size never needs them. The per-format readers are called directly:
// the generic stbi_info tries every format in turn and keeps only the last
// failure, which would tell a user nothing about what is wrong with the file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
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

  // Exactly `size` bytes, or false when the file or the budget ends first.
  bool readAll(uint8_t* buffer, size_t size) {
    for (size_t have = 0; have < size;) {
      size_t count = read(reinterpret_cast<char*>(buffer) + have, size - have);
      if (count == 0) return false;
      have += count;
    }
    return true;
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
  // stb's GIF reader takes a screen of 0 pixels as a size; no image has one.
  if (read && (width <= 0 || height <= 0))
    return {0, 0, fmt::format("invalid {} header (0-pixel image)", format)};
  if (read) return {width, height, {}};
  if (feed.budget == 0)
    return {0, 0, fmt::format("no {} header in the first {}", format, sizeText(kHeaderReadLimit))};
  return {0, 0, fmt::format("invalid {} header ({})", format, stbi_failure_reason())};
}

ImageHeader invalidHeader(std::string_view format, std::string_view reason) {
  return {0, 0, fmt::format("invalid {} header ({})", format, reason)};
}

// A read that came up short: the file ended, or the header is not within the
// bytes a reader may take.
ImageHeader cutShort(const HeaderFeed& feed, std::string_view format) {
  if (feed.ranOut) return {0, 0, fmt::format("truncated {} header", format)};
  return {0, 0, fmt::format("no {} header in the first {}", format, sizeText(kHeaderReadLimit))};
}

uint16_t bigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// SOF0 to SOF15; C4 (DHT), C8 (JPG) and CC (DAC) share the range but are not
// frame headers.
bool isFrameMarker(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The segments that may stand between the start of the image and its frame
// header: tables (DQT, DHT, DAC), the restart interval, application data and
// comments. Each carries its length and is skipped unread.
bool isSkippedSegment(uint8_t marker) {
  return marker == 0xDB || marker == 0xC4 || marker == 0xCC || marker == 0xDD ||
         (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

// The next marker's code. Bytes before its FF are passed over, as are fill
// bytes (repeated FF), as decoders do; all of them count against the budget.
bool nextMarker(HeaderFeed& feed, uint8_t& marker) {
  uint8_t byte = 0;
  do {
    if (!feed.readAll(&byte, 1)) return false;
  } while (byte != 0xFF);
  do {
    if (!feed.readAll(&byte, 1)) return false;
  } while (byte == 0xFF);
  marker = byte;
  return true;
}

// The frame header after its marker: length, precision, height, width, the
// component count and one 3-byte entry per component.
ImageHeader jpegFrame(HeaderFeed& feed) {
  uint8_t frame[8];
  if (!feed.readAll(frame, sizeof frame)) return cutShort(feed, "JPEG");
  uint16_t length = bigEndian16(frame);
  uint16_t height = bigEndian16(frame + 3);
  uint16_t width = bigEndian16(frame + 5);
  int components = frame[7];
  if (components == 0) return invalidHeader("JPEG", "no components");
  if (length != 8 + 3 * components) return invalidHeader("JPEG", "bad frame header length");
  uint8_t entries[3 * 255];
  if (!feed.readAll(entries, 3 * static_cast<size_t>(components))) return cutShort(feed, "JPEG");
  // A height of 0 defers it to a DNL segment after the first scan, which
  // would mean reading the image; the store's sizes are all known up front.
  if (height == 0) return invalidHeader("JPEG", "0-pixel height");
  if (width == 0) return invalidHeader("JPEG", "0-pixel width");
  return {width, height, {}};
}

// Walks the marker segments from the start of the image to the first frame
// header. Nothing is decoded; a segment is trusted only for its length.
ImageHeader jpegHeader(ImageBytes& bytes) {
  HeaderFeed feed{bytes};
  uint8_t start[2];
  if (!feed.readAll(start, sizeof start)) return cutShort(feed, "JPEG");
  if (start[0] != 0xFF || start[1] != 0xD8) return invalidHeader("JPEG", "no SOI");
  for (;;) {
    uint8_t marker = 0;
    if (!nextMarker(feed, marker)) return cutShort(feed, "JPEG");
    if (isFrameMarker(marker)) return jpegFrame(feed);
    if (!isSkippedSegment(marker)) return invalidHeader("JPEG", "unknown marker");
    uint8_t length[2];
    if (!feed.readAll(length, sizeof length)) return cutShort(feed, "JPEG");
    // The length counts its own two bytes.
    if (bigEndian16(length) < 2) return invalidHeader("JPEG", "bad segment length");
    bytes.skip(bigEndian16(length) - 2);
  }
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
  if (type == "image/jpeg") return jpegHeader(bytes);
  if (type == "image/gif") return stbHeader(bytes, stbi__gif_info, "GIF");
  if (type == "image/webp") return webpHeader(bytes);
  return {0, 0, fmt::format("no header reader for {}", type)};
}

}  // namespace gantrix
