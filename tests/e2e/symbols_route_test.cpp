// The emulator's POST /tool/upload/symbols on its own, fed hand-made bodies:
// what it checks (the checksum against the bytes received, the .sym count,
// the form's order) and what it remembers for the build.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "archive/create_zip.h"
#include "e2e/support/hand_made_zip.h"
#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

constexpr const char* kSymbolsBuild = "0badcafe-0000-4000-8000-000000000001";
constexpr const char* kSymbolsBoundary = "b0b0b0";
// A complete MODULE line: the keyword, then four fields. Being 32 bytes long, it also serves as
// the whole content of a valid .sym file.
const std::string kModule = "MODULE Linux x86_64 ABCDEF game\n";

// Each part ends with the CRLF that must stand before the next boundary, so parts can be joined in
// any order, or left out, by plain concatenation.
std::string field(const std::string& name, const std::string& value) {
  return "--" + std::string(kSymbolsBoundary) + "\r\nContent-Disposition: form-data; name=\"" +
         name + "\"\r\n\r\n" + value + "\r\n";
}
std::string filePart(const std::string& filename, const std::string& content) {
  return "--" + std::string(kSymbolsBoundary) +
         "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + filename +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}
// The two dashes after the boundary end the form. The "framing cut short" case is a body without
// this piece.
std::string closing() {
  return "--" + std::string(kSymbolsBoundary) + "--\r\n";
}

class SymbolsRouteTest : public testing::Test {
 protected:
  void SetUp() override {
    store.seed({{"builds", Json::array({{{"build_id", kSymbolsBuild}, {"symbols", 0}}})}});
  }
  // The reply's envelope.
  Json post(const std::string& body) {
    httplib::Client client("127.0.0.1", store.port());
    httplib::Headers headers = {{"X-Access-Token", store.accessToken()},
                                {"X-Secret-Key", store.secretKey()}};
    auto result = client.Post("/api/v1/tool/upload/symbols", headers, body,
                              "multipart/form-data; boundary=" + std::string(kSymbolsBoundary));
    // EXPECT_ records the failure but goes on, so the null return keeps a failed connection from
    // being dereferenced below.
    EXPECT_TRUE(result);
    if (!result) return nullptr;
    Json reply = Json::parse(result->body);
    // The HTTP status is put into the parsed envelope, so a test can check both through one
    // object.
    reply["status"] = result->status;
    return reply;
  }
  // Meant for refusals: it goes into "error" without asking whether it is there, and gives 0 when
  // that object has no code.
  int64_t errorCode(const Json& reply) { return reply["error"].value("code", int64_t{0}); }

  TempDir dir;
  Devstore store;
};

TEST_F(SymbolsRouteTest, AcceptsASymFileAndRecordsTheCount) {
  // The checksum covers the file's bytes alone, not the form around them.
  Json reply = post(field("build_id", kSymbolsBuild) + field("checksum", sha256Of(kModule)) +
                    filePart("game.sym", kModule) + closing());
  EXPECT_EQ(reply["status"], 200) << reply;
  EXPECT_EQ(reply["data"], Json::parse(R"({"build_id":")" + std::string(kSymbolsBuild) +
                                       R"(","count":1,"symbols":["game.sym"]})"));
  // The store's own state is checked as well, since the reply could be right without anything
  // being remembered.
  EXPECT_EQ(store.state()["builds"][0]["symbols"], 1);
}

TEST_F(SymbolsRouteTest, CountsTheSymEntriesOfAZip) {
  // Three files go in and two count. B.SYM shows that the extension matches in either case, and
  // the expected names show that the shared directory "z" is dropped.
  std::string a = dir.write("z/a.sym", kModule).string();
  std::string b = dir.write("z/deep/B.SYM", kModule).string();
  std::string readme = dir.write("z/readme.txt", "x").string();
  ZipSummary zip = createZip((dir.path() / "s.zip").string(), {a, b, readme});
  std::ifstream in(dir.path() / "s.zip", std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Json reply = post(field("build_id", kSymbolsBuild) + field("checksum", zip.sha256) +
                    filePart("symbols.zip", bytes) + closing());
  EXPECT_EQ(reply["data"]["count"], 2) << reply;
  EXPECT_EQ(reply["data"]["symbols"], Json::parse(R"(["a.sym","deep/B.SYM"])"));
}

TEST_F(SymbolsRouteTest, Refusals) {
  const std::string good = sha256Of(kModule);
  struct Case {
    const char* what;
    std::string body;
    int status;
    int64_t code;
  };
  // Each case spoils one thing in an otherwise valid form, so the code can only come from that
  // check. "hello\n" is sent with its own correct checksum, which leaves the content as the reason
  // for the 422.
  const Case cases[] = {
      {"checksum of other bytes",
       field("build_id", kSymbolsBuild) + field("checksum", sha256Of("other")) +
           filePart("game.sym", kModule) + closing(),
       400, 4046},
      {"file before the fields",
       filePart("game.sym", kModule) + field("build_id", kSymbolsBuild) + field("checksum", good) +
           closing(),
       400, 4037},
      {"unknown build",
       field("build_id", "0badcafe-0000-4000-8000-00000000ffff") + field("checksum", good) +
           filePart("game.sym", kModule) + closing(),
       404, 4039},
      {"no build id", field("checksum", good) + filePart("game.sym", kModule) + closing(), 400,
       4038},
      {"checksum not hex",
       field("build_id", kSymbolsBuild) + field("checksum", "XYZ") + filePart("game.sym", kModule) +
           closing(),
       400, 4041},
      {"not a symbol file",
       field("build_id", kSymbolsBuild) + field("checksum", sha256Of("hello\n")) +
           filePart("game.sym", "hello\n") + closing(),
       422, 4049},
      {"framing cut short",
       field("build_id", kSymbolsBuild) + field("checksum", good) + filePart("game.sym", kModule),
       400, 4037},
  };
  for (const Case& c : cases) {
    Json reply = post(c.body);
    EXPECT_EQ(reply["status"], c.status) << c.what << ": " << reply;
    EXPECT_EQ(errorCode(reply), c.code) << c.what << ": " << reply;
  }
  // The cases share one store, so a single look at the end shows that no refusal changed the
  // count.
  EXPECT_EQ(store.state()["builds"][0]["symbols"], 0);
}

// The store reads what it would symbolicate with: the MODULE line of a .sym
// file, and every entry of a zip, inflated against its CRC-32, with the
// MODULE line of each .sym entry.
TEST_F(SymbolsRouteTest, TheStoreReadsEverySymbolFile) {
  struct Case {
    const char* what;
    const char* filename;
    std::string bytes;
    int64_t count;  // 0: refused with 4049
  };
  // The module name is the rest of its line, so spaces in it are fine, but a name on the next line
  // does not count. The hand-made zip has four entries, of which game.sym and b.Sym count. The cut
  // at 60 bytes falls inside the entry: 30 bytes of header, 8 of name and 32 of content make 70.
  const Case cases[] = {
      {"a module name with spaces", "game.sym",
       "MODULE windows x86_64 ABC my game.pdb\r\nFILE 0 a.c\n", 1},
      {"tabs between the fields", "GAME.SYM", "MODULE\tmac\tarm64\tABC\tgame", 1},
      {"three fields after MODULE", "game.sym", "MODULE Linux x86_64 ABCDEF\ngame\n", 0},
      {"module in lower case", "game.sym", "module Linux x86_64 ABCDEF game\n", 0},
      {"an empty file", "game.sym", "", 0},
      {"a hand-made zip", "s.zip",
       storedZip({{"game.sym", kModule}, {"docs/", ""}, {"readme.txt", "x"}, {"b.Sym", kModule}}),
       2},
      {"a .sym entry that is no symbol file", "s.zip",
       storedZip({{"game.sym", kModule}, {"other.sym", "hello\n"}}), 0},
      {"an entry whose CRC lies", "s.zip", storedZip({{"game.sym", kModule}}, 7), 0},
      {"a zip without .sym entries", "s.zip", storedZip({{"readme.txt", "x"}}), 0},
      {"a zip cut short", "s.zip", storedZip({{"game.sym", kModule}}).substr(0, 60), 0},
  };
  for (const Case& c : cases) {
    // Taken from the bytes sent, so a refusal is never a checksum mismatch.
    Json reply = post(field("build_id", kSymbolsBuild) + field("checksum", sha256Of(c.bytes)) +
                      filePart(c.filename, c.bytes) + closing());
    if (c.count == 0) {
      EXPECT_EQ(reply["status"], 422) << c.what << ": " << reply;
      EXPECT_EQ(errorCode(reply), 4049) << c.what << ": " << reply;
      continue;
    }
    EXPECT_EQ(reply["status"], 200) << c.what << ": " << reply;
    EXPECT_EQ(reply["data"]["count"], c.count) << c.what;
    // The stored count is that of the latest accepted upload, not a running total: after counts of
    // 1, 1 and 2 it must be 2, not 4.
    EXPECT_EQ(store.state()["builds"][0]["symbols"], c.count) << c.what;
  }
}

}  // namespace
}  // namespace gantrix::e2e
