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
      {fixtures::gif(24889, 0), "invalid GIF header (0-pixel image)"},
      {fixtures::gif(0, 1), "invalid GIF header (0-pixel image)"},
      {hugePNG, "invalid PNG header (too large)"},
      {fixtures::png(0xFFFFFFFF, 1), "invalid PNG header (too large)"},
      {fixtures::webpExtended(1 << 24, 1 << 24), "invalid WebP header"},
      {notIHDR, "invalid PNG header (first not IHDR)"},
      {jpegNoFrame, "invalid JPEG header (unknown marker)"},
      {badWebP, "invalid WebP header"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(headerOf(bytes).error, want);
}

// A marker segment: FF, the marker, the length (counting itself), the body.
std::string segment(char marker, const std::string& body) {
  std::string out = "\xFF"s + marker;
  fixtures::appendBE16(out, static_cast<uint16_t>(body.size() + 2));
  return out + body;
}

// A frame header body: precision, height, width, then `components` entries.
std::string frameBody(uint16_t width, uint16_t height, int components) {
  std::string out = "\x08";
  fixtures::appendBE16(out, height);
  fixtures::appendBE16(out, width);
  out.push_back(static_cast<char>(components));
  for (int c = 0; c < components; ++c) out += "\x01\x11\x00"s;
  return out;
}

TEST(ImageHeaderTest, JPEGSegmentsAreWalkedNotDecoded) {
  const std::string soi = "\xFF\xD8";
  const std::string frame = segment('\xC0', frameBody(1920, 1080, 3));
  // Huffman code counts that add up to far more codes than a table holds:
  // what once made a decoder write past its arrays. Only its length matters.
  const std::string badHuffman = segment('\xC4', "\x00"s + std::string(16, '\xFF') + "abc");
  std::string zeroComponents = segment('\xC0', frameBody(1920, 1080, 0));
  std::string shortFrame = segment('\xC0', frameBody(1920, 1080, 3));
  shortFrame[3] = 10;  // claims fewer bytes than its three components take
  struct Case {
    const char* name;
    std::string bytes;
    std::string want;  // the error; empty for a 1920x1080 read
  };
  const Case cases[] = {
      {"tables, fill bytes, then a frame",
       soi + segment('\xDB', std::string(65, 'q')) + "\xFF\xFF" + frame, ""},
      {"a Huffman table that could not be built", soi + badHuffman + frame, ""},
      {"arithmetic-coding table and restart interval",
       soi + segment('\xCC', "ab") + segment('\xDD', "\x00\x10") + frame, ""},
      {"lossless frame (SOF3)", soi + segment('\xC3', frameBody(1920, 1080, 1)), ""},
      {"arithmetic frame (SOF15)", soi + segment('\xCF', frameBody(1920, 1080, 4)), ""},
      {"start of image only", soi, "truncated JPEG header"},
      {"segment cut short", soi + segment('\xE1', std::string(100, 'e')).substr(0, 40) + frame,
       "truncated JPEG header"},
      {"length larger than the file", soi + "\xFF\xE1\xFF\xFF"s + std::string(200, 'e') + frame,
       "truncated JPEG header"},
      {"length cut in half", soi + "\xFF\xE1\x00"s, "truncated JPEG header"},
      {"length 0", soi + "\xFF\xE0\x00\x00"s + frame, "invalid JPEG header (bad segment length)"},
      {"length 1", soi + "\xFF\xFE\x00\x01"s + frame, "invalid JPEG header (bad segment length)"},
      {"frame before the start of image", frame + soi + frame, "invalid JPEG header (no SOI)"},
      {"JPG extension marker (C8)", soi + segment('\xC8', "xx") + frame,
       "invalid JPEG header (unknown marker)"},
      {"end of image before a frame", soi + "\xFF\xD9"s + frame,
       "invalid JPEG header (unknown marker)"},
      {"frame cut inside its components", soi + frame.substr(0, frame.size() - 2),
       "truncated JPEG header"},
      {"frame without components", soi + zeroComponents, "invalid JPEG header (no components)"},
      {"frame length that disagrees with its components", soi + shortFrame,
       "invalid JPEG header (bad frame header length)"},
      {"height left to a later segment", soi + segment('\xC0', frameBody(1920, 0, 3)),
       "invalid JPEG header (0-pixel height)"},
      {"no width", soi + segment('\xC2', frameBody(0, 1080, 3)),
       "invalid JPEG header (0-pixel width)"},
  };
  for (const Case& c : cases) {
    MemoryImageBytes source(c.bytes);
    ImageHeader header = readImageHeader(source, "image/jpeg");
    EXPECT_EQ(header.error, c.want) << c.name;
    if (c.want.empty()) {
      EXPECT_EQ(header.width, 1920) << c.name;
      EXPECT_EQ(header.height, 1080) << c.name;
    }
  }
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
