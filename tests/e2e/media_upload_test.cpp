// media cover, media thumbnail and media add against the emulator: what is
// sent, what is refused before anything is sent, and that the state printed
// is the one the store answered.
#include <gmock/gmock.h>

#include "e2e/media_test_support.h"
#include "net/client.h"
#include "net/multipart.h"

namespace gantrix::e2e {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using MediaUploadTest = MediaTest;

TEST_F(MediaUploadTest, CoverIsSentAloneAndTheAnsweredStatePrinted) {
  // Lies in a subdirectory, while the part is named just cover.png: the upload carries the file's
  // own name without the path typed by the user.
  std::string cover = image("art/cover.png", fixtures::decodablePNG(2048, 1152));
  RunResult result = run({"media", "cover", cover});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  MediaState state = stored();
  EXPECT_THAT(state.cover, HasSubstr("cover.png"));
  // listing() formats the state now in the store, so a command that printed anything but the state
  // after the upload would differ.
  EXPECT_EQ(result.out, listing());
  std::vector<Json> sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "POST");
  EXPECT_EQ(sent[0]["path"], kMediaPath);
  EXPECT_THAT(partNames(sent[0]), ElementsAre("kind=cover", "file:cover.png"));
  // Builds the same picture again to get its size, which relies on the fixture giving the same
  // bytes each time. An upload that re-encoded the image would most likely change the count.
  EXPECT_EQ(sent[0]["body"]["parts"][1]["size"], fixtures::decodablePNG(2048, 1152).size());
}

TEST_F(MediaUploadTest, ThumbnailInJSONModeReportsTheAction) {
  std::string thumb = image("thumb.webp", fixtures::decodableWebP(1280, 720));
  RunResult result = run({"--json", "media", "thumbnail", thumb});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  Json reply = parseJSON(result.out);
  EXPECT_EQ(reply["action"], "thumbnail");
  EXPECT_EQ(reply["ok"], true);
  // The text comparison includes key order, hence sortedKeys on the expected side.
  EXPECT_EQ(writeJSON(reply["media"]), writeJSON(sortedKeys(mediaJSON(stored()))));
  EXPECT_THAT(stored().thumbnail, HasSubstr("thumb.webp"));
}

TEST_F(MediaUploadTest, AddInsertsTheBatchAtThePosition) {
  seedMedia(2);
  std::string a = shot("a.png");
  std::string b = image("b.jpg", fixtures::decodableJPEG(1280, 720, true));
  RunResult result = run({"media", "add", a, b, "--position", "0"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<Json> sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  // Both files travel in one request, and position comes before them in the body.
  EXPECT_THAT(partNames(sent[0]),
              ElementsAre("kind=gallery", "position=0", "file:a.png", "file:b.jpg"));
  MediaState state = stored();
  ASSERT_EQ(state.gallery.size(), 4u);
  EXPECT_THAT(state.gallery[0].url, HasSubstr("a.png"));
  EXPECT_THAT(state.gallery[1].url, HasSubstr("b.jpg"));
  // Inserting two at position 0 moves the seeded images from 0 and 1 to 2 and 3, and the stored
  // positions are renumbered to match.
  EXPECT_EQ(state.gallery[2].uid, seededUID(0));
  EXPECT_EQ(state.gallery[3].position, 3);
  EXPECT_EQ(result.out, listing());
}

TEST_F(MediaUploadTest, PositionEdges) {
  std::string a = shot("a.png");
  struct Case {
    std::string position;
    std::vector<std::string> parts;  // empty: refused before sending
  };
  // 19 is the last index of a full gallery of 20 and is accepted even though the gallery is still
  // empty. A negative value is not an error: the position part is left out and the image goes to
  // the end. 20 is refused before sending.
  const Case cases[] = {
      {"19", {"kind=gallery", "position=19", "file:a.png"}},
      {"-5", {"kind=gallery", "file:a.png"}},
      {"20", {}},
  };
  for (const Case& c : cases) {
    // Clears only the log. The gallery carries over from case to case, which is why two images are
    // there at the end.
    store.clearRequests();
    RunResult result = run({"media", "add", a, "--position", c.position});
    std::vector<Json> sent = requests();
    if (c.parts.empty()) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, "Error: --position must be 0-19\n");
      EXPECT_THAT(sent, IsEmpty());
      continue;
    }
    EXPECT_EQ(result.exitCode, 0) << c.position << ": " << result.err;
    ASSERT_EQ(sent.size(), 1u) << c.position;
    EXPECT_EQ(partNames(sent[0]), c.parts) << c.position;
  }
  EXPECT_EQ(stored().gallery.size(), 2u);  // both appended
}

TEST_F(MediaUploadTest, ArgumentCountsAreTheParsers) {
  std::vector<std::string> eleven = {"media", "add"};
  // Writes eleven real images, so the only thing wrong is their number. The a.png and b.png used
  // below do not exist, which shows that the count is checked before any file is opened.
  for (int i = 0; i < 11; ++i) eleven.push_back(shot(fmt::format("s{}.png", i)));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {eleven, "Error: accepts between 1 and 10 arg(s), received 11\n"},
      {{"media", "add"}, "Error: accepts between 1 and 10 arg(s), received 0\n"},
      {{"media", "cover", "a.png", "b.png"}, "Error: accepts 1 arg(s), received 2\n"},
      {{"media", "thumbnail"}, "Error: accepts 1 arg(s), received 0\n"},
  };
  for (const auto& [args, want] : cases) {
    RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, want);
  }
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(MediaUploadTest, ImagesAreRefusedBeforeAnythingIsSent) {
  std::string good = shot("good.png");
  // The name says PNG and the bytes say bitmap; the message expected below names the type found in
  // the content.
  std::string bitmap = image("art.png", fixtures::bmp(2048, 1152));
  std::string small = image("small.gif", fixtures::gif(1000, 1000));
  // The padding alone is 10485761 bytes, one more than 10 * 1024 * 1024. The message still reads
  // "10.0 MB" because the size is rounded to one decimal.
  dir.write("big.png", fixtures::png(1920, 1080) + std::string(10485761, 'x'));
  // Written only to make shots an existing directory, which needs a message of its own, apart from
  // that for a missing file.
  dir.write("shots/notes.txt", "");
  // In the second row the first image is fine and the second is too small. The whole command is
  // refused, so every image is checked before the upload starts.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"media", "cover", bitmap},
       "Error: art.png is image/bmp; a cover must be PNG, JPEG, GIF or WebP\n"},
      {{"media", "add", good, small},
       "Error: small.gif is 1000x1000; a screenshot's minimum is 1280x720\n"},
      {{"media", "thumbnail", image("wide.png", fixtures::png(2048, 1152))},
       "Error: wide.png is 2048x1152; a thumbnail's maximum is 1920x1080\n"},
      {{"media", "add", "big.png"},
       "Error: big.png is 10.0 MB; a screenshot must be at most 10 MB\n"},
      {{"media", "add", "missing.png"},
       "Error: cannot open image missing.png: No such file or directory\n"},
      {{"media", "add", "shots"}, "Error: shots is a directory, not an image\n"},
  };
  for (const auto& [args, want] : cases) {
    RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 1) << want;
    EXPECT_EQ(result.err, want);
  }
  EXPECT_THAT(requests(), IsEmpty());
}

TEST_F(MediaUploadTest, CredentialsAreReadBeforeTheImages) {
  // This image would be refused as well, so the message about the token shows that credentials are
  // read first.
  std::string bitmap = image("art.bmp", fixtures::bmp(2048, 1152));
  Environment env = store.env();
  env.erase("KORVANE_ACCESS_TOKEN");
  RunResult result = runGantrix({"media", "add", bitmap}, {.env = env, .cwd = dir.path()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "Error: the deploy key access token is missing: set KORVANE_ACCESS_TOKEN (or "
            "--access)\n");
}

TEST_F(MediaUploadTest, AFullGalleryIsTheStoresRefusal) {
  // There is room for one more, and the command brings two: 19 + 2 = 21, above 20.
  seedMedia(19);
  RunResult result = run({"media", "add", shot("a.png"), shot("b.png")});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, HasSubstr("API error [4152]: "));
  EXPECT_THAT(result.err, HasSubstr("\n  hint: the gallery is full (20 images); delete one with "
                                    "gantrix media delete first.\n"));
  EXPECT_EQ(result.out, "");
  // Still 19, so the store refuses the batch as a whole and does not keep the one image that would
  // have fitted. One logged request shows that the limit was not checked locally.
  EXPECT_EQ(stored().gallery.size(), 19u);
  EXPECT_EQ(requests().size(), 1u);
}

// A client that skips its own checks meets the store's: the emulator judges
// the bytes it receives with the same slot check.
TEST_F(MediaUploadTest, TheStoreChecksWhatItReceives) {
  net::Client client(store.url(), store.accessToken(), store.secretKey());
  // The client runs in the test's process, whose working directory is not dir, so it needs an
  // absolute path.
  std::string square =
      (dir.path() / image("square.png", fixtures::decodablePNG(1000, 1000))).string();
  std::string fine = (dir.path() / shot("fine.png")).string();
  // field is the name given to the file parts. It defaults to "file", and only the last row
  // changes it, to see the store refuse another name.
  struct Case {
    std::vector<net::FormField> fields;
    std::vector<std::string> files;
    int64_t code;
    std::string message;
    std::string field = "file";
  };
  // Code 4151 is about the image itself, 4150 about the shape of the request. Rows with 4150 use
  // an image of acceptable type and size, so nothing but the fields or the number of files can be
  // at fault.
  const Case cases[] = {
      {{{"kind", "cover"}},
       {square},
       4151,
       "square.png is 1000x1000; a cover's minimum is 1024x576"},
      {{{"kind", "banner"}}, {fine}, 4150, "kind must be cover, thumbnail or gallery"},
      {{{"kind", "cover"}}, {fine, fine}, 4150, "cover takes exactly one image"},
      {{{"kind", "gallery"}},
       std::vector<std::string>(11, fine),
       4150,
       "add 1-10 gallery images at a time"},
      {{{"kind", "gallery"}, {"position", "first"}}, {fine}, 4150, "position must be a number"},
      {{{"kind", "gallery"}}, {fine}, 4150, "images go in parts named file", "image"},
  };
  for (const Case& c : cases) {
    std::vector<net::FormFile> files;
    for (const std::string& path : c.files) files.push_back({.field = c.field, .path = path});
    try {
      // Expected to throw for every row; reaching the line after it means the store took a bad
      // request.
      client.postMultipart(client.buildURL("/tool/media"), c.fields, files);
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const Error& error) {
      ASSERT_TRUE(error.isService()) << error.text();
      EXPECT_EQ(error.service().code, c.code) << c.message;
      EXPECT_THAT(error.service().message, HasSubstr(c.message));
    }
  }
  // Checked once at the end: no refused request may have left a cover or a gallery image behind.
  MediaState state = stored();
  EXPECT_EQ(state.cover, "");
  EXPECT_THAT(state.gallery, IsEmpty());
}

// The store decodes every image in full with its own readers and applies its
// own slot limits: a header that announces a picture its data does not hold
// is refused, and a whole image on the edge of a slot is taken, whatever the
// file is called.
TEST_F(MediaUploadTest, TheStoreDecodesWhatItReceives) {
  net::Client client(store.url(), store.accessToken(), store.secretKey());
  std::string whole = fixtures::decodablePNG(1920, 1080);
  // Sets the exact length in bytes while the picture itself stays whole, so a row can test the
  // size limit without failing to decode.
  auto padded = [](std::string bytes, size_t size) {
    bytes.resize(size, '\0');  // after IEND, where a decoder stops reading
    return bytes;
  };
  // A code of 0 means the upload should succeed, and such a row needs no message.
  struct Case {
    const char* kind;
    const char* name;
    std::string bytes;
    int64_t code;  // 0: taken
    const char* message = "";
  };
  // The rows sit on either side of a limit. A cover 1080 high would be 1920 wide at 16:9; 1836 is
  // still taken and 1835 is not. For thumbnails 5242880 bytes, 5 * 1024 * 1024, pass and one more
  // does not. 4000x2250 is 16:9, so only its size is wrong. The fixtures without "decodable" in
  // their name announce dimensions but hold no full picture.
  const Case cases[] = {
      {"cover", "header.png", fixtures::png(1920, 1080), 4151, "header.png is not a whole image"},
      {"cover", "cut.png", whole.substr(0, whole.size() - 40), 4151,
       "cut.png is not a whole image"},
      {"cover", "frame.jpg", fixtures::jpeg(1920, 1080), 4151, "frame.jpg is not a whole image"},
      {"cover", "empty.gif", fixtures::gif(1920, 1080), 4151, "empty.gif is not a whole image"},
      {"cover", "art.png", fixtures::bmp(1920, 1080), 4151,
       "art.png is not a PNG, JPEG, GIF or WebP image"},
      {"cover", "narrow.png", fixtures::decodablePNG(1835, 1080), 4151,
       "narrow.png is 1835x1080; a cover must be 16:9"},
      {"gallery", "huge.gif", fixtures::decodableGIF(4000, 2250), 4151,
       "huge.gif is 4000x2250; a screenshot's maximum is 2048x1152"},
      {"thumbnail", "heavy.png", padded(whole, 5242881), 4151,
       "heavy.png is 5242881 bytes; a thumbnail can be at most 5 MB"},
      {"thumbnail", "limit.png", padded(whole, 5242880), 0},
      {"cover", "edge.jpg", fixtures::decodableJPEG(1836, 1080, true), 0},
      {"cover", "named.jpg", fixtures::decodablePNG(2048, 1152), 0},
      {"gallery", "shot.webp", fixtures::decodableWebP(1280, 720), 0},
      {"gallery", "shot.gif", fixtures::decodableGIF(2048, 1152), 0},
  };
  // Counts the uploads that went through, so the total can be checked apart from the outcome of
  // each row.
  size_t taken = 0;
  for (const Case& c : cases) {
    std::string path = (dir.path() / image(c.name, c.bytes)).string();
    try {
      client.postMultipart(client.buildURL("/tool/media"), {{"kind", c.kind}},
                           {{.field = "file", .path = path}});
      EXPECT_EQ(c.code, 0) << c.name << ": taken";
      ++taken;
    } catch (const Error& error) {
      ASSERT_TRUE(error.isService()) << error.text();
      // Also catches a row that should have been taken: its expected code is 0, which the store's
      // refusals do not use.
      EXPECT_EQ(error.service().code, c.code) << c.name;
      EXPECT_THAT(error.service().message, HasSubstr(c.message)) << c.name;
    }
  }
  // The five rows with code 0: limit.png, edge.jpg, named.jpg, shot.webp and shot.gif.
  EXPECT_EQ(taken, 5u);
  MediaState state = stored();
  EXPECT_THAT(state.thumbnail, HasSubstr("limit.png"));
  // edge.jpg was taken as cover first and then replaced by named.jpg, so the order of the rows
  // matters here. named.jpg holds PNG data, which shows that the extension plays no part.
  EXPECT_THAT(state.cover, HasSubstr("named.jpg"));
  // Both come from the gallery rows with code 0; huge.gif was refused and added nothing.
  EXPECT_EQ(state.gallery.size(), 2u);
}

}  // namespace
}  // namespace gantrix::e2e
