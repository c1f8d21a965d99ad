// uploadMediaSpec, which only the build command calls, driven here from the
// library against the emulator process: the sequence of uploads, the batches
// of ten, the progress lines and the state it gives back.
#include <gmock/gmock.h>

#include <sstream>

#include "e2e/media_test_support.h"
#include "media/media_upload.h"

namespace gantrix::e2e {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Calls the library in the test's own process, not through the gantrix program. The base class is
// built first, so the store's address and keys are there when client is initialised.
class MediaManifestUploadTest : public MediaTest {
 protected:
  net::Client client{store.url(), store.accessToken(), store.secretKey()};
  std::ostringstream progress;

  // Absolute paths of `count` screenshots named prefix0.png, prefix1.png...
  std::vector<std::string> shots(const std::string& prefix, int count) {
    // shot() gives a name relative to dir, but this process does not run in dir, so each path is
    // made absolute before the library opens it.
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
      paths.push_back((dir.path() / shot(fmt::format("{}{}.png", prefix, i))).string());
    return paths;
  }
  std::string path(const std::string& name) { return (dir.path() / name).string(); }
};

// The file names of each upload request, in order.
std::vector<std::vector<std::string>> uploadedNames(const std::vector<Json>& requests) {
  // Text parts such as kind have no filename and are skipped. A request without files still adds
  // an empty list, so the outer size equals the number of requests.
  std::vector<std::vector<std::string>> batches;
  for (const Json& request : requests) {
    std::vector<std::string> names;
    for (const Json& part : request["body"]["parts"])
      if (part.contains("filename")) names.push_back(part["filename"]);
    batches.push_back(names);
  }
  return batches;
}

std::vector<std::string> namesOf(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& path : paths) names.push_back(std::filesystem::path(path).filename());
  return names;
}

TEST_F(MediaManifestUploadTest, CoverThumbnailThenTheGalleryInBatchesOfTen) {
  // The test sends 25 images, more than the 20 the store otherwise allows, so the limit is raised
  // first. The log is then cleared to leave only the uploads.
  store.seed({{"media", {{"gallery_max", 30}}}});
  store.clearRequests();
  std::vector<std::string> images = shots("image", 15);
  MediaSpec media{.cover = path(shot("cover.png")),
                  .thumbnail = path(image("thumb.png", fixtures::decodablePNG(960, 540))),
                  .gallery = shots("gallery", 10)};
  std::optional<MediaState> last = uploadMediaSpec(client, media, images, progress);

  // One line for each request, in the order sent. The 15 images and the 10 from the spec are
  // counted as one run of 25, hence 10, 10 and 5.
  EXPECT_EQ(progress.str(), "Uploading cover " + media.cover + "...\nUploading thumbnail " +
                                media.thumbnail +
                                "...\nUploading 10 gallery image(s)...\nUploading 10 gallery "
                                "image(s)...\nUploading 5 gallery image(s)...\n");
  // The separate images come before the spec's own gallery. The second batch therefore mixes the
  // two: image10 to image14, then gallery0 to gallery4.
  std::vector<std::string> gallery = namesOf(images);
  for (const std::string& name : namesOf(media.gallery)) gallery.push_back(name);
  std::vector<std::vector<std::string>> batches = uploadedNames(requests());
  ASSERT_EQ(batches.size(), 5u);
  EXPECT_THAT(batches[0], ElementsAre("cover.png"));
  EXPECT_THAT(batches[1], ElementsAre("thumb.png"));
  EXPECT_THAT(batches[2], ElementsAreArray(gallery.begin(), gallery.begin() + 10));
  EXPECT_THAT(batches[3], ElementsAreArray(gallery.begin() + 10, gallery.begin() + 20));
  EXPECT_THAT(batches[4], ElementsAreArray(gallery.begin() + 20, gallery.end()));
  // rfind with position 0 returns 0 only when the text starts with "kind=", so this says the kind
  // part leads every body.
  for (const Json& request : requests()) EXPECT_EQ(partNames(request)[0].rfind("kind=", 0), 0u);

  ASSERT_TRUE(last.has_value());
  // The state handed back must be the one after the last upload; that of an earlier batch would
  // hold fewer images.
  EXPECT_EQ(writeJSON(mediaJSON(*last)), writeJSON(mediaJSON(stored())));
  ASSERT_EQ(last->gallery.size(), 25u);
  EXPECT_EQ(last->galleryMax, 30);
  for (size_t i = 0; i < gallery.size(); ++i)
    EXPECT_TRUE(last->gallery[i].url.ends_with("/" + gallery[i])) << i;
}

TEST_F(MediaManifestUploadTest, AThumbnailAloneIsOneUpload) {
  // Cover and gallery keep their defaults, so those steps are skipped without a progress line or a
  // request. 1920x1080 is the largest size a thumbnail may have.
  MediaSpec media{.thumbnail = path(image("thumb.gif", fixtures::decodableGIF(1920, 1080)))};
  std::optional<MediaState> last = uploadMediaSpec(client, media, {}, progress);
  EXPECT_EQ(progress.str(), "Uploading thumbnail " + media.thumbnail + "...\n");
  EXPECT_EQ(requests().size(), 1u);
  ASSERT_TRUE(last.has_value());
  EXPECT_FALSE(last->thumbnail.empty());
  EXPECT_EQ(last->cover, "");
}

TEST_F(MediaManifestUploadTest, NothingToSendGivesNoState) {
  MediaSpec empty;
  // An empty spec and no spec at all mean the same: no request, no progress and no state.
  EXPECT_FALSE(uploadMediaSpec(client, empty, {}, progress).has_value());
  EXPECT_FALSE(uploadMediaSpec(client, std::nullopt, {}, progress).has_value());
  EXPECT_EQ(progress.str(), "");
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(MediaManifestUploadTest, AFailureStopsTheSequenceAndKeepsWhatWasSent) {
  std::vector<std::string> images = shots("image", 12);
  // Puts bitmap bytes under a name ending in .png. Index 11 falls in the second batch, after ten
  // good images, and the type is judged by content and not by name.
  fixtures::writeFile(images[11], fixtures::bmp(1920, 1080));
  try {
    uploadMediaSpec(client, std::nullopt, images, progress);
    ADD_FAILURE() << "the bitmap was accepted";
  } catch (const Error& error) {
    // A usage error means the image was refused locally, before the store saw it.
    EXPECT_TRUE(error.isUsage());
    EXPECT_EQ(error.text(),
              images[11] + " is image/bmp; a screenshot must be PNG, JPEG, GIF or WebP");
  }
  // The second line is there although its batch never went out: progress is written before the
  // batch's images are checked. image10 is good but shares that batch, so it is not sent either.
  EXPECT_EQ(progress.str(), "Uploading 10 gallery image(s)...\nUploading 2 gallery image(s)...\n");
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(stored().gallery.size(), 10u);
}

}  // namespace
}  // namespace gantrix::e2e
