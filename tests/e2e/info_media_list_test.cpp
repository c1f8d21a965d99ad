// `info` and `media list`: the lines people read and the objects CI reads.
#include <gtest/gtest.h>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

// Each test has its own store, and run hands the program that store's environment. A test shapes
// the answer in one of two ways: reply replaces the response outright, while store.seed changes
// the data the store answers from.
struct InfoMediaListTest : testing::Test {
  Devstore store;
  RunResult run(std::vector<std::string> args) { return runGantrix(args, {.env = store.env()}); }
  void reply(const char* path, const Json& data) {
    // The fault mechanism serves here for a successful answer: the body is sent as given, inside
    // the success/data envelope, so a test can use value types a real store would not send.
    store.addFault({{"path", std::string("/api/v1/tool/") + path},
                    {"content_type", "application/json"},
                    {"body", writeJSON({{"success", true}, {"data", data}})}});
  }
};

TEST_F(InfoMediaListTest, InfoPrintsEveryMemberAsValueText) {
  // Members deliberately have the wrong type or shape, such as a string among the channels, a
  // numeric thumbnail and a gallery_max in quotes. The command must still print them and exit with
  // 0.
  reply("info", Json::parse(R"({
    "name": "Lantern Drift", "game_uid": "g-1", "url": "https://store.test/g", "visibility":
    "public", "status": "live", "builds": 1000000,
    "channels": [{"channel": "beta", "build_id": "b1"}, {"channel": "release-candidate-1",
      "build_id": 7}, "odd"],
    "lint": {"errors": ["needs a cover", {"message": "needs 4 screenshots"}],
             "warnings": [{"field": "video", "level": 2}]},
    "media": {"cover": "https://cdn.test/c.png", "thumbnail": 5,
              "gallery": [{"uid": "u1", "url": "https://cdn.test/1.png", "position": 100}],
              "gallery_max": "30"},
    "limits": {"build_file_max": 5368709120}})"));
  RunResult result = run({"info"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Large numbers take exponent form, so 1000000 prints as 1e+06. Channel names are padded to ten
  // characters and a longer one pushes the arrow right. "odd" is not an object, so both its fields
  // are <nil>. A lint entry shows its message if it has one, else the whole map. The thumbnail 5
  // is not a string and counts as none, while "30" is read as a number.
  EXPECT_EQ(result.out,
            "Game:       Lantern Drift (g-1)\n"
            "Store page: https://store.test/g\n"
            "Visibility: public, status live\n"
            "Builds:     1e+06\n"
            "  channel beta       -> build b1\n"
            "  channel release-candidate-1 -> build 7\n"
            "  channel <nil>      -> build <nil>\n"
            "Listing ready: false\n"
            "  error: needs a cover\n"
            "  error: needs 4 screenshots\n"
            "  warning: map[field:video level:2]\n"
            "Cover:     https://cdn.test/c.png\n"
            "Thumbnail: (none)\n"
            "Gallery:   1 of 30\n"
            "  100  u1  https://cdn.test/1.png\n");
}

TEST_F(InfoMediaListTest, InfoWithEmptyDataPrintsFourLines) {
  reply("info", Json::object());
  RunResult result = run({"info"});
  EXPECT_EQ(result.exitCode, 0);
  // The four fixed lines appear even without values; the channel, lint and media sections are left
  // out when their members are absent.
  EXPECT_EQ(result.out,
            "Game:       <nil> (<nil>)\n"
            "Store page: <nil>\n"
            "Visibility: <nil>, status <nil>\n"
            "Builds:     <nil>\n");
}

TEST_F(InfoMediaListTest, InfoJsonRelaysTheDataExactly) {
  // A 64-bit id above 2^53 must come back unchanged.
  reply("info", Json::parse(R"({"name": "X", "big": 9007199254740993, "ratio": 0.5,
                                "tag": "<a&b>"})"));
  RunResult result = run({"info", "--json"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "{\n  \"info\": {\n    \"big\": 9007199254740993,\n    \"name\": \"X\",\n"
            "    \"ratio\": 0.5,\n    \"tag\": \"\\u003ca\\u0026b\\u003e\"\n  },\n"
            "  \"ok\": true\n}\n");
}

TEST_F(InfoMediaListTest, MediaListTakesTheServiceOrderAndTolerantValues) {
  store.seed({{"media", Json::parse(R"({
    "cover": {"url": "x"}, "thumbnail": "https://cdn.test/t.png", "gallery_max": 25.9,
    "gallery": [{"uid": "b", "url": "https://cdn.test/b.png", "position": "2"}, "junk", 3,
                {"uid": "a", "url": "https://cdn.test/a.png"},
                {"uid": "c", "url": "https://cdn.test/c.png", "position": 2.0}]})")}});
  RunResult result = run({"media", "list"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // "junk" and 3 are not objects and are dropped, so five entries count as three. 25.9 is cut to
  // 25, the position "2" reads as 2 and a missing one as 0. The rows keep the service's order b,
  // a, c and are not sorted by position.
  EXPECT_EQ(result.out,
            "Cover:     (none)\n"
            "Thumbnail: https://cdn.test/t.png\n"
            "Gallery:   3 of 25\n"
            "   2  b  https://cdn.test/b.png\n"
            "   0  a  https://cdn.test/a.png\n"
            "   2  c  https://cdn.test/c.png\n");
}

TEST_F(InfoMediaListTest, MediaListJson) {
  struct Case {
    Json galleryMax;
    int64_t want;
  };
  // Null, zero, negative and non-numeric limits all fall back to 20; a number in quotes is
  // accepted.
  const Case cases[] = {{nullptr, 20}, {0, 20}, {-3, 20}, {"many", 20}, {"30", 30}};
  for (const Case& c : cases) {
    store.seed({{"media",
                 {{"cover", "https://cdn.test/c.png"},
                  {"thumbnail", nullptr},
                  {"gallery", Json::array()},
                  {"gallery_max", c.galleryMax}}}});
    RunResult result = run({"media", "list", "--json"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The object has a fixed shape: a null thumbnail becomes an empty string, and an empty gallery
    // becomes null, not []. Scripts that read it depend on this.
    Json want = {{"action", "list"},
                 {"media",
                  {{"game_uid", "6a1f0c3e-2b7d-4e59-9c84-0d2f5a7b9e13"},
                   {"cover", "https://cdn.test/c.png"},
                   {"thumbnail", ""},
                   {"gallery", nullptr},
                   {"gallery_max", c.want}}},
                 {"ok", true}};
    EXPECT_EQ(result.out, writeJSON(want, 2) + "\n");
  }
}

}  // namespace
}  // namespace gantrix::e2e
