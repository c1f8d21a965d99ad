#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/error.h"
#include "media/image_check.h"
#include "unit/image_fixtures.h"
#include "unit/usage_failure.h"

namespace gantrix {
namespace {

struct ImageCheckTest : testing::Test {
  std::filesystem::path dir;

  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "gantrix-image-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes the file and gives its path as a user might type it.
  std::string file(const std::string& name, const std::string& bytes, int64_t size = -1) {
    std::string path = (dir / name).string();
    fixtures::writeFile(path, bytes, size);
    return path;
  }
  std::string check(const std::string& path, const ImageSlot& slot) {
    return failureOf([&] { checkImage(path, slot); });
  }
};

TEST_F(ImageCheckTest, DimensionsAgainstTheSlotEdges) {
  struct Case {
    int w, h;
    const ImageSlot& slot;
    std::string want;  // after the path
  };
  const Case cases[] = {
      {1920, 1080, kCoverSlot, ""},
      {2048, 1152, kCoverSlot, ""},
      {1024, 576, kCoverSlot, ""},
      {1836, 1080, kCoverSlot, ""},  // ratio 1.7000
      {1835, 1080, kCoverSlot, " is 1835x1080; a cover must be 16:9"},
      {1998, 1080, kCoverSlot, ""},  // ratio 1.85
      {1999, 1080, kCoverSlot, " is 1999x1080; a cover must be 16:9"},
      {1000, 1000, kCoverSlot, " is 1000x1000; a cover's minimum is 1024x576"},
      {1023, 576, kCoverSlot, " is 1023x576; a cover's minimum is 1024x576"},
      {2049, 1152, kCoverSlot, " is 2049x1152; a cover's maximum is 2048x1152"},
      {4000, 2250, kScreenshotSlot, " is 4000x2250; a screenshot's maximum is 2048x1152"},
      {1279, 720, kScreenshotSlot, " is 1279x720; a screenshot's minimum is 1280x720"},
      {960, 540, kThumbnailSlot, ""},
      {2048, 1152, kThumbnailSlot, " is 2048x1152; a thumbnail's maximum is 1920x1080"},
  };
  for (const Case& c : cases) {
    std::string path = file("shot.png", fixtures::png(c.w, c.h));
    EXPECT_EQ(check(path, c.slot), c.want.empty() ? "" : path + c.want)
        << c.w << "x" << c.h << " " << c.slot.name;
  }
}

TEST_F(ImageCheckTest, EveryStoreFormatPassesOnContentAlone) {
  const std::pair<const char*, std::string> files[] = {
      {"a.jpg", fixtures::png(1920, 1080)},  // a PNG named like a JPEG
      {"b.png", fixtures::jpeg(1920, 1080)},          {"c.jpeg", fixtures::jpeg(1920, 1080, true)},
      {"d.gif", fixtures::gif(1920, 1080)},           {"e.webp", fixtures::webpLossy(1920, 1080)},
      {"f.webp", fixtures::webpLossless(1920, 1080)}, {"g", fixtures::webpExtended(1920, 1080)},
  };
  for (const auto& [name, bytes] : files)
    for (const ImageSlot* slot : {&kThumbnailSlot, &kCoverSlot, &kScreenshotSlot})
      EXPECT_EQ(check(file(name, bytes), *slot), "") << name << " " << slot->name;
}

TEST_F(ImageCheckTest, SizeComesBeforeContent) {
  std::string exact = file("exact.png", fixtures::png(1920, 1080), kScreenshotSlot.maxBytes);
  EXPECT_EQ(check(exact, kScreenshotSlot), "");
  // One byte over, and not even an image: the size is what is reported.
  std::string over = file("over.txt", "hello", kScreenshotSlot.maxBytes + 1);
  EXPECT_EQ(check(over, kScreenshotSlot), over + " is 10.0 MB; a screenshot must be at most 10 MB");
  std::string thumb = file("thumb.png", fixtures::png(1920, 1080), kThumbnailSlot.maxBytes + 1);
  EXPECT_EQ(check(thumb, kThumbnailSlot), thumb + " is 5.0 MB; a thumbnail must be at most 5 MB");
}

TEST_F(ImageCheckTest, RefusesWhatIsNotAStoreImage) {
  std::string empty = file("empty.png", "");
  EXPECT_EQ(check(empty, kCoverSlot),
            empty + " is text/plain; charset=utf-8; a cover must be PNG, JPEG, GIF or WebP");
  std::string bitmap = file("art.png", fixtures::bmp(1920, 1080));
  EXPECT_EQ(check(bitmap, kCoverSlot),
            bitmap + " is image/bmp; a cover must be PNG, JPEG, GIF or WebP");
  std::string cut = file("cut.png", fixtures::png(1920, 1080).substr(0, 20));
  EXPECT_EQ(check(cut, kCoverSlot),
            cut + " could not be decoded as an image: truncated PNG header");
}

TEST_F(ImageCheckTest, RefusesPathsThatAreNotImageFiles) {
  EXPECT_EQ(check(dir.string(), kCoverSlot), dir.string() + " is a directory, not an image");
  std::string missing = (dir / "missing.png").string();
  EXPECT_EQ(check(missing, kCoverSlot),
            "cannot open image " + missing + ": No such file or directory");
  if (geteuid() != 0) {
    std::string locked = file("locked.png", fixtures::png(1920, 1080));
    chmod(locked.c_str(), 0);
    EXPECT_EQ(check(locked, kCoverSlot), "cannot open image " + locked + ": Permission denied");
  }
}

TEST_F(ImageCheckTest, NamesThePathExactlyAsGiven) {
  file("x.png", fixtures::png(10, 10));
  std::string given = dir.string() + "//./x.png";
  EXPECT_EQ(check(given, kCoverSlot), given + " is 10x10; a cover's minimum is 1024x576");
}

TEST(ImageContentTest, JudgesBytesHeldInMemory) {
  std::string bytes = fixtures::webpExtended(1835, 1080);
  MemoryImageBytes source(bytes);
  EXPECT_EQ(failureOf([&] {
              checkImageContent("upload.webp", source, static_cast<int64_t>(bytes.size()),
                                kScreenshotSlot);
            }),
            "upload.webp is 1835x1080; a screenshot must be 16:9");
}

}  // namespace
}  // namespace gantrix
