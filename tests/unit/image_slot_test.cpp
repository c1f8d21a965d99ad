/*
 * Checks the lookup from an image's kind to its slot, which gives a pointer to a shared constant
 * or null, and the text an image's byte count is shown as.
 */
#include <gtest/gtest.h>

#include "media/image_slot.h"

namespace gantrix {
namespace {

TEST(ImageSlotTest, KindsTakeTheirSlots) {
  EXPECT_EQ(slotOfKind("cover"), &kCoverSlot);
  EXPECT_EQ(slotOfKind("thumbnail"), &kThumbnailSlot);
  EXPECT_EQ(slotOfKind("gallery"), &kScreenshotSlot);
  EXPECT_EQ(slotOfKind("screenshot"), nullptr);
  EXPECT_EQ(slotOfKind("Cover"), nullptr);
  EXPECT_EQ(kCoverSlot.article(), "a cover");
  EXPECT_EQ(kScreenshotSlot.article(), "a screenshot");
  EXPECT_EQ(kThumbnailSlot.shape(), "16:9");
}

TEST(ImageSlotTest, ByteTextShowsWholeMebibytesPlainly) {
  // An exact multiple of 1048576 drops the decimal, while one byte more, 1048577, rounds back to
  // one place and reads 1.0 MB.
  const std::pair<int64_t, const char*> cases[] = {
      {kThumbnailSlot.maxBytes, "5 MB"},
      {kCoverSlot.maxBytes, "8 MB"},
      {kScreenshotSlot.maxBytes, "10 MB"},
      {1048576, "1 MB"},
      {1048577, "1.0 MB"},
      {0, "0 bytes"},
      {1536, "1.5 KB"},
  };
  for (auto [bytes, want] : cases) EXPECT_EQ(imageByteText(bytes), want) << bytes;
}

}  // namespace
}  // namespace gantrix
