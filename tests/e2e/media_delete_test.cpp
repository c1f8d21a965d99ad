// media delete against the emulator: targets trimmed and lowered, refused
// words never reach the store, and a public listing keeps its images.
#include <gmock/gmock.h>

#include "e2e/media_test_support.h"

namespace gantrix::e2e {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using MediaDeleteTest = MediaTest;

// Turns each logged request into "METHOD path". Comparing the full list checks the count and the
// order as well, so an extra lookup before the delete would be noticed.
std::vector<std::string> sentPaths(const std::vector<Json>& requests) {
  std::vector<std::string> paths;
  for (const Json& request : requests)
    paths.push_back(request["method"].get<std::string>() + " " +
                    request["path"].get<std::string>());
  return paths;
}

TEST_F(MediaDeleteTest, ClearsTheCoverNamedInAnyCase) {
  seedMedia(1, "https://cdn.example/cover.png", "https://cdn.example/thumb.png");
  // Spaces, a tab and capitals all have to be gone by the time the word becomes the last part of
  // the request path, checked below as "cover".
  RunResult result = run({"media", "delete", "  COVER \t"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(sentPaths(requests()), ElementsAre("DELETE /api/v1/tool/media/cover"));
  MediaState state = stored();
  EXPECT_EQ(state.cover, "");
  EXPECT_EQ(state.thumbnail, "https://cdn.example/thumb.png");
  // Written out in full and not taken from listing(), which uses the program's own printMedia and
  // so could not notice a change in the format.
  EXPECT_EQ(result.out,
            "Cover:     (none)\nThumbnail: https://cdn.example/thumb.png\nGallery:   1 of 20\n"
            "   0  " +
                seededUID(0) + "  https://cdn.example/shot0.png\n");
}

TEST_F(MediaDeleteTest, DeletesAGalleryImageByUid) {
  seedMedia(3);
  // Capitals appear in the letters of the first group, giving 5F1C2D3E. The cast to unsigned char
  // is needed because toupper is undefined for negative values.
  std::string upper = seededUID(1);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  RunResult result = run({"--json", "media", "delete", upper});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(sentPaths(requests()), ElementsAre("DELETE /api/v1/tool/media/" + seededUID(1)));
  MediaState state = stored();
  ASSERT_EQ(state.gallery.size(), 2u);
  // Deleting index 1 of three closes the gap: the image seeded at position 2 is now second, and
  // its stored position has become 1.
  EXPECT_EQ(state.gallery[1].uid, seededUID(2));
  EXPECT_EQ(state.gallery[1].position, 1);
  Json reply = parseJSON(result.out);
  EXPECT_EQ(reply["action"], "delete");
  // Both sides are compared as text, so key order counts; sortedKeys puts the expected object in
  // the sorted order the program prints.
  EXPECT_EQ(writeJSON(reply["media"]), writeJSON(sortedKeys(mediaJSON(state))));
}

TEST_F(MediaDeleteTest, RefusesOtherWordsBeforeReadingCredentials) {
  // With both credentials gone, a program that read them first would complain about a missing
  // token, not about the target.
  Environment env = store.env();
  env.erase("KORVANE_ACCESS_TOKEN");
  env.erase("KORVANE_SECRET_KEY");
  // The last target has the 32 digits of a uid but no hyphens, and is refused like any other word.
  for (const char* target : {"hero", "", "gallery", "5f1c2d3e00004000800000000000000a"}) {
    RunResult result = runGantrix({"media", "delete", target}, {.env = env});
    EXPECT_EQ(result.exitCode, 1) << target;
    EXPECT_EQ(result.err, "Error: give a gallery image uid, cover or thumbnail\n") << target;
  }
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(MediaDeleteTest, APublicListingKeepsItsCoverAndThumbnail) {
  seedMedia(2, "https://cdn.example/cover.png", "https://cdn.example/thumb.png");
  // Changes only the game's visibility; the images seeded just before stay, as the state read back
  // at the end confirms.
  store.seed({{"game", {{"visibility", "public"}}}});
  for (const char* target : {"cover", "thumbnail"}) {
    RunResult result = run({"media", "delete", target});
    EXPECT_EQ(result.exitCode, 2) << target;
    EXPECT_THAT(result.err, HasSubstr("API error [4153]: "));
    EXPECT_THAT(result.err, HasSubstr("\n  hint: a public listing needs a cover and thumbnail; "
                                      "replace it instead of deleting.\n"));
  }
  MediaState state = stored();
  EXPECT_EQ(state.cover, "https://cdn.example/cover.png");
  EXPECT_EQ(state.thumbnail, "https://cdn.example/thumb.png");
  // Gallery images may still go.
  EXPECT_EQ(run({"media", "delete", seededUID(0)}).exitCode, 0);
  EXPECT_EQ(stored().gallery.size(), 1u);
}

TEST_F(MediaDeleteTest, AnUnknownUidIsTheStoresAnswer) {
  seedMedia(1);
  // A well-formed uid that is not in the gallery of one. It passes the local check of form, so the
  // refusal, exit code 2, has to come from the store.
  RunResult result = run({"media", "delete", seededUID(7)});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, HasSubstr("API error [4040]: "));
  EXPECT_EQ(stored().gallery.size(), 1u);
}

}  // namespace
}  // namespace gantrix::e2e
