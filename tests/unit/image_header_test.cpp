#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "media/image_header.h"
#include "media/mime_sniff.h"
#include "unit/image_fixtures.h"

namespace gantrix {
namespace {

using namespace std::literals;

ImageHeader headerOf(const std::string& bytes) {
  MemoryImageBytes source(bytes);
  return readImageHeader(source, sniffContentType(bytes));
}

struct Maker {
  const char* name;
  std::function<std::string(uint16_t, uint16_t)> make;
};

const Maker kFormats[] = {
    {"png", [](uint16_t w, uint16_t h) { return fixtures::png(w, h); }},
    {"jpeg", [](uint16_t w, uint16_t h) { return fixtures::jpeg(w, h); }},
    {"progressive jpeg", [](uint16_t w, uint16_t h) { return fixtures::jpeg(w, h, true); }},
    {"gif", [](uint16_t w, uint16_t h) { return fixtures::gif(w, h); }},
    {"lossy webp", [](uint16_t w, uint16_t h) { return fixtures::webpLossy(w, h); }},
    {"lossless webp", [](uint16_t w, uint16_t h) { return fixtures::webpLossless(w, h); }},
    {"extended webp", [](uint16_t w, uint16_t h) { return fixtures::webpExtended(w, h); }},
};

TEST(ImageHeaderTest, ReadsWidthAndHeightOfEveryStoreFormat) {
  for (const Maker& format : kFormats) {
    for (auto [w, h] : {std::pair<uint16_t, uint16_t>{1920, 1080}, {1835, 1080}, {1, 16383}}) {
      ImageHeader header = headerOf(format.make(w, h));
      EXPECT_TRUE(header.ok()) << format.name << ": " << header.error;
      EXPECT_EQ(header.width, w) << format.name;
      EXPECT_EQ(header.height, h) << format.name;
    }
  }
}

TEST(ImageHeaderTest, RefusesEveryFormatCutShort) {
  for (const Maker& format : kFormats) {
    std::string whole = format.make(1920, 1080);
    // Cut inside the part that holds the dimensions, after the signature.
    for (size_t keep : {size_t{12}, size_t{16}, whole.size() / 2}) {
      if (keep >= whole.size()) continue;
      std::string cut = whole.substr(0, keep);
      MemoryImageBytes source(cut);
      ImageHeader header = readImageHeader(source, sniffContentType(whole));
      EXPECT_FALSE(header.ok()) << format.name << " cut at " << keep;
      EXPECT_NE(header.error.find("truncated"), std::string::npos)
          << format.name << " cut at " << keep << ": " << header.error;
    }
  }
}

TEST(ImageHeaderTest, RefusesHostileHeadersWithAReason) {
  std::string zeroWidth = fixtures::png(0, 1080);
  std::string hugePNG = fixtures::png(0x7FFFFFFF, 0x7FFFFFFF);
  std::string notIHDR = fixtures::png(1920, 1080);
  notIHDR.replace(12, 4, "tEXt");
  // Scan data where the frame header belongs.
  std::string jpegNoFrame = "\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xDA\x00\x02\xFF\xD9"s;
  std::string badWebP = fixtures::webpLossy(1920, 1080);
  badWebP[23] = '\x00';  // break the VP8 start code
  const std::pair<std::string, std::string> cases[] = {
      {zeroWidth, "invalid PNG header (0-pixel image)"},
      {hugePNG, "invalid PNG header (too large)"},
      {fixtures::png(0xFFFFFFFF, 1), "invalid PNG header (too large)"},
      {fixtures::webpExtended(1 << 24, 1 << 24), "invalid WebP header"},
      {notIHDR, "invalid PNG header (first not IHDR)"},
      {jpegNoFrame, "invalid JPEG header (unknown marker)"},
      {badWebP, "invalid WebP header"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(headerOf(bytes).error, want);
}

TEST(ImageHeaderTest, WebPWithoutItsImageChunkStillGivesTheCanvas) {
  std::string extended = fixtures::webpExtended(2048, 1152);
  ImageHeader header = headerOf(extended.substr(0, 30));  // RIFF header and VP8X only
  ASSERT_TRUE(header.ok()) << header.error;
  EXPECT_EQ(header.width, 2048);
  EXPECT_EQ(header.height, 1152);
}

// Counts what a reader takes, to show that skipped segments are not read.
class CountingBytes final : public ImageBytes {
 public:
  explicit CountingBytes(std::string_view bytes) : inner_(bytes) {}
  size_t read(char* buffer, size_t capacity) override {
    size_t count = inner_.read(buffer, capacity);
    taken += count;
    return count;
  }
  void skip(int64_t count) override { inner_.skip(count); }
  bool atEnd() const override { return inner_.atEnd(); }
  bool rewind(std::string& error) override { return inner_.rewind(error); }
  size_t taken = 0;

 private:
  MemoryImageBytes inner_;
};

TEST(ImageHeaderTest, SkipsMetadataWithoutReadingIt) {
  std::string tagged = fixtures::jpeg(2048, 1152, true, 3 * kHeaderReadLimit);
  CountingBytes source(tagged);
  ImageHeader header = readImageHeader(source, "image/jpeg");
  ASSERT_TRUE(header.ok()) << header.error;
  EXPECT_EQ(header.width, 2048);
  EXPECT_LT(source.taken, size_t{64 * 1024});
}

TEST(ImageHeaderTest, StopsReadingAtTheLimit) {
  // Fill bytes after a segment are scanned byte by byte; a file made of them
  // must not be read whole.
  std::string padded =
      "\xFF\xD8\xFF\xE0\x00\x04\x00\x00"s + std::string(4 * kHeaderReadLimit, '\x00');
  CountingBytes source(padded);
  ImageHeader header = readImageHeader(source, "image/jpeg");
  EXPECT_EQ(header.error, "no JPEG header in the first 256.0 KB");
  EXPECT_LE(source.taken, kHeaderReadLimit);
}

}  // namespace
}  // namespace gantrix
