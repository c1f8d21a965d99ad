/*
 * Recognises an image by its leading bytes and proves it whole by decoding it, WebP through
 * libwebp and PNG, JPEG and GIF through stb_image. A caller first gets the format from
 * imageFormatOf and passes it to decodeImage, which picks the decoder. Both decoders read the
 * announced size before the pixels are decoded, then report the size that the decoding produced.
 * The pixels themselves are freed on return; only the size or an error text leaves.
 */
#include "judge/image_decode.h"

#include <cstdlib>
#include <memory>

#include <webp/decode.h>

// The emulator's own copy of the decoders, private to this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#include <stb_image.h>

namespace devstore {
namespace {

// Far beyond any slot (2048x1152) or icon, and small enough that decoding
// what a hostile header announces cannot exhaust the machine.
constexpr int64_t kMaxPixels = int64_t{32} << 20;

std::string tooLarge(int64_t width, int64_t height) {
  return "it announces " + std::to_string(width) + "x" + std::to_string(height) +
         " pixels, more than the store decodes";
}

DecodedImage decodeWebP(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK)
    return {.error = "not a WebP bitstream"};
  // Widening to 64 bits before multiplying keeps the product from overflowing int. The limit is
  // 33,554,432 pixels: 8192x4096 just passes, 8192x4097 is refused.
  if (int64_t{features.width} * features.height > kMaxPixels)
    return {.error = tooLarge(features.width, features.height)};
  int width = 0;
  int height = 0;
  std::unique_ptr<uint8_t, decltype(&WebPFree)> pixels(
      WebPDecodeRGBA(data, bytes.size(), &width, &height), &WebPFree);
  if (!pixels) return {.error = "the WebP image data does not decode"};
  return {.width = width, .height = height};
}

// The decoder renders a JPEG without any scan as a blank picture; the store
// wants the scan that holds the pixels.
bool hasScan(std::string_view bytes) {
  // FF DA is the JPEG start-of-scan marker. This only looks for the two bytes anywhere in the
  // data; whether the scan decodes is left to stb_image.
  return bytes.find("\xFF\xDA") != std::string_view::npos;
}

std::string stbReason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr && *reason != '\0' ? reason : "truncated or corrupt";
}

DecodedImage decodeWithStb(std::string_view bytes) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  // stb_image takes the length as an int, so it is capped at INT32_MAX rather than wrapping to a
  // negative number.
  int length = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
  int width = 0;
  int height = 0;
  int channels = 0;
  // A failed header read is not reported here: the load below then fails on the same data and
  // supplies the reason.
  if (stbi_info_from_memory(data, length, &width, &height, &channels) &&
      int64_t{width} * height > kMaxPixels)
    return {.error = tooLarge(width, height)};
  // The 0 asks for the channels the file has, with no conversion, as only success and size matter.
  // The pointer frees the pixels with stb_image's own function.
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(data, length, &width, &height, &channels, 0), &stbi_image_free);
  if (!pixels) return {.error = "the image data does not decode (" + stbReason() + ")"};
  return {.width = width, .height = height};
}

}  // namespace

std::optional<ImageFormat> imageFormatOf(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return ImageFormat::png;
  if (bytes.starts_with("\xFF\xD8\xFF")) return ImageFormat::jpeg;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return ImageFormat::gif;
  // In a RIFF container bytes 4 to 7 hold a length, which is skipped. "WEBP" and the "VP" that
  // begins its first chunk's name fill bytes 8 to 13, hence the minimum of 14.
  if (bytes.size() >= 14 && bytes.starts_with("RIFF") && bytes.substr(8, 6) == "WEBPVP")
    return ImageFormat::webp;
  return std::nullopt;
}

std::string_view extensionOf(ImageFormat format) {
  switch (format) {
    case ImageFormat::png:
      return "png";
    case ImageFormat::jpeg:
      return "jpg";
    case ImageFormat::gif:
      return "gif";
    case ImageFormat::webp:
      return "webp";
  }
  return "";
}

DecodedImage decodeImage(std::string_view bytes, ImageFormat format) {
  if (format == ImageFormat::webp) return decodeWebP(bytes);
  if (format == ImageFormat::jpeg && !hasScan(bytes))
    return {.error = "the JPEG has no image scan"};
  return decodeWithStb(bytes);
}

}  // namespace devstore
