// The emulator's upload sessions on their own, fed hand-made requests: what
// opening a session checks, the continuity of chunks (4044 with the place to
// go on from), a chunk that does not match its range leaving the session as
// it was, the final checksum (4046) and sessions that are gone (4045).
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "archive/create_zip.h"
#include "e2e/support/hand_made_zip.h"
#include "e2e/support/harness.h"
#include "text/form.h"

namespace gantrix::e2e {
namespace {

constexpr const char* kUploadBuild = "0badcafe-0000-4000-8000-000000000002";
constexpr const char* kUploadBoundary = "c1c1c1";
// Ten bytes in which each digit is its own offset, so "bytes 4-9/10" goes with "456789" at sight.
const std::string kContent = "0123456789";

class UploadRoutesTest : public testing::Test {
 protected:
  // The os, arch and channel are those that sessionForm sends, so an unchanged form is accepted.
  // With no files to begin with, files[0] is there only once an upload has been recorded.
  void SetUp() override {
    store.seed({{"builds", Json::array({{{"build_id", kUploadBuild},
                                         {"os", "linux"},
                                         {"arch", "x86_64"},
                                         {"channel", "stable"},
                                         {"files", Json::array()}}})}});
  }

  // The session form, with `changes` replacing some of its values.
  FormValues sessionForm(const std::map<std::string, std::string>& changes = {}) {
    FormValues form = {{"build_id", {kUploadBuild}},
                       {"os", {"linux"}},
                       {"arch", {"x86_64"}},
                       {"channel", {"stable"}},
                       {"checksum", {sha256Of(kContent)}},
                       {"filename", {"game.zip"}},
                       {"total_size", {"10"}}};
    // Replaces the key's whole list of values. An empty string leaves the key in the form with an
    // empty value, which is how the "no build id" case is made.
    for (const auto& [key, value] : changes) form[key] = {value};
    return form;
  }
  Json envelope(const httplib::Result& result) {
    EXPECT_TRUE(result);
    // A request that got no reply gives null here, after the failure has been recorded above.
    if (!result) return nullptr;
    Json reply = Json::parse(result->body);
    reply["status"] = result->status;
    return reply;
  }
  httplib::Headers key() const {
    return {{"X-Access-Token", store.accessToken()}, {"X-Secret-Key", store.secretKey()}};
  }
  Json open(const FormValues& form) {
    httplib::Client client("127.0.0.1", store.port());
    return envelope(client.Post("/api/v1/tool/upload/sessions", key(), formEncode(form),
                                "application/x-www-form-urlencoded"));
  }
  std::string openSession(const FormValues& form) {
    Json reply = open(form);
    // EXPECT_ because gtest's ASSERT_ macros cannot be used in a function that returns a value.
    EXPECT_EQ(reply["status"], 200) << reply.dump();
    return reply["data"].value("session_id", "");
  }
  // The range and the bytes are given separately, so that a test can make them disagree. The
  // session and the range travel as headers; the form holds nothing but the file.
  Json chunk(const std::string& session, const std::string& range, const std::string& bytes) {
    httplib::Client client("127.0.0.1", store.port());
    httplib::Headers headers = key();
    headers.emplace("X-Upload-Session-ID", session);
    headers.emplace("Content-Range", range);
    std::string body = "--" + std::string(kUploadBoundary) +
                       "\r\nContent-Disposition: form-data; name=\"file\"; "
                       "filename=\"game.zip\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                       bytes + "\r\n--" + kUploadBoundary + "--\r\n";
    return envelope(client.Post("/api/v1/tool/upload/files", headers, body,
                                "multipart/form-data; boundary=" + std::string(kUploadBoundary)));
  }
  // Gives 0 for a reply without an error, so the tables below can use 0 as the code of a success.
  static int64_t code(const Json& reply) {
    return reply.contains("error") ? reply["error"].value("code", int64_t{0}) : 0;
  }

  Devstore store;
};

TEST_F(UploadRoutesTest, OpeningASessionChecksWhatItIsFor) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> changes;
    int status;
    int64_t code;
  };
  // Each case changes one value of a valid form. The bad checksum has the right length of 64, so
  // only its letters are wrong. 5 GiB is 5 * 1024^3 = 5368709120 bytes, and the case asks for one
  // more.
  const Case cases[] = {
      {"accepted", {}, 200, 0},
      {"unknown build", {{"build_id", "0badcafe-0000-4000-8000-0000000000ff"}}, 404, 4039},
      {"no build id", {{"build_id", ""}}, 400, 4038},
      {"not the build's os", {{"os", "windows"}}, 400, 4041},
      {"bad channel", {{"channel", "Not Valid"}}, 400, 4041},
      {"checksum not hex", {{"checksum", std::string(64, 'G')}}, 400, 4041},
      {"not a zip", {{"filename", "game.tar"}}, 400, 4041},
      {"empty file", {{"total_size", "0"}}, 400, 4041},
      {"over 5 GiB", {{"total_size", "5368709121"}}, 413, 4043},
  };
  for (const Case& c : cases) {
    Json reply = open(sessionForm(c.changes));
    EXPECT_EQ(reply["status"], c.status) << c.name << " " << reply.dump();
    EXPECT_EQ(code(reply), c.code) << c.name;
    if (c.status == 200) {
      EXPECT_EQ(reply["data"]["current_size"], 0) << c.name;
    }
  }
}

TEST_F(UploadRoutesTest, ChunksMustContinueTheSession) {
  std::string id = openSession(sessionForm());
  struct Step {
    const char* name;
    std::string range;
    std::string bytes;
    int status;
    int64_t code;
    Json currentSize;  // in the reply's data, or the error's
  };
  // The steps share one session, so their order matters. After bytes 0-3 the session stands at 4,
  // and each refusal must leave it there: a repeat starts at 0, the gap at 6, and "45678" is five
  // bytes for a range of six. The seventh step succeeds only if none of them moved it. That
  // completes the file and ends the session, hence the 404 at the end.
  const Step steps[] = {
      {"first chunk", "bytes 0-3/10", "0123", 200, 0, 4},
      {"the same chunk again", "bytes 0-3/10", "0123", 409, 4044, 4},
      {"a gap", "bytes 6-9/10", "6789", 409, 4044, 4},
      {"another total", "bytes 4-9/11", "456789", 400, 4037, nullptr},
      {"shorter than its range", "bytes 4-9/10", "45678", 400, 4037, nullptr},
      {"range backwards", "bytes 9-4/10", "456789", 400, 4037, nullptr},
      {"the session is where it was", "bytes 4-9/10", "456789", 200, 0, 10},
      {"after the last chunk", "bytes 4-9/10", "456789", 404, 4045, nullptr},
  };
  for (const Step& step : steps) {
    Json reply = chunk(id, step.range, step.bytes);
    EXPECT_EQ(reply["status"], step.status) << step.name << " " << reply.dump();
    EXPECT_EQ(code(reply), step.code) << step.name;
    // A success carries its details in "data", a refusal in "error.data", so the size is read from
    // where this reply has it.
    const Json& data = step.code == 0 ? reply["data"] : reply["error"]["data"];
    // Null in the table means that the size is not checked for this step.
    if (!step.currentSize.is_null()) {
      EXPECT_EQ(data["current_size"], step.currentSize) << step.name;
    }
  }
  Json file = store.state()["builds"][0]["files"][0];
  EXPECT_EQ(file["size"], 10);
  // The file was put together from two accepted chunks, 4 + 6 bytes; the digest shows that nothing
  // from the refused ones got in.
  EXPECT_EQ(file["checksum"], sha256Of(kContent));
  EXPECT_EQ(file["filename"], "game.zip");
}

TEST_F(UploadRoutesTest, LastChunkIsCheckedAgainstTheSessionChecksum) {
  // The form is valid, so the session opens and takes the first chunk. The mismatch can show only
  // once all ten bytes are there.
  std::string id = openSession(sessionForm({{"checksum", sha256Of("something else")}}));
  EXPECT_EQ(chunk(id, "bytes 0-4/10", "01234")["status"], 200);
  Json reply = chunk(id, "bytes 5-9/10", "56789");
  EXPECT_EQ(reply["status"], 400);
  EXPECT_EQ(code(reply), 4046);
  EXPECT_EQ(reply["error"]["data"]["received"], sha256Of(kContent));
  // The same chunk again gets 4045 and not 4044: a failed checksum ends the session instead of
  // leaving it open for another try.
  EXPECT_EQ(code(chunk(id, "bytes 5-9/10", "56789")), 4045);  // the session is gone
  EXPECT_TRUE(store.state()["builds"][0]["files"].empty());
}

// The store reads every uploaded archive back itself, inflating each entry
// against its recorded CRC-32: only a sound zip is "ready" with its entries
// listed; anything else is kept (its checksum matched) but "invalid".
TEST_F(UploadRoutesTest, TheStoreReadsTheArchiveBackEntryByEntry) {
  TempDir dir;
  std::string noise;
  // A small generator whose 32-bit product wraps around, so the bytes look random but are the same
  // in every run. The top byte of each value is kept: the first is 1103527590 >> 24 = 65. Such
  // noise hardly compresses, which keeps the deflated entry far longer than the offset damaged
  // below.
  for (uint32_t x = 1; noise.size() < 100000;)
    noise.push_back(static_cast<char>((x = x * 1103515245 + 12345) >> 24));
  std::string pak = dir.write("in/game.pak", noise).string();
  std::string level = dir.write("in/data/level1.dat", "level one").string();
  createZip((dir.path() / "packed.zip").string(), {pak, level});
  std::ifstream in(dir.path() / "packed.zip", std::ios::binary);
  std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string damaged = packed;
  // XOR with a value other than zero is certain to change the byte, whatever it was.
  damaged[5000] ^= 0x55;  // well inside the first entry's deflated data

  const std::string handMade = storedZip({{"game.exe", "MZ..."}, {"readme.txt", "hi"}});
  struct Case {
    const char* name;
    std::string bytes;
    const char* status;
    Json entries;
  };
  // The last four cases are unsound in different ways: a wrong CRC-32, changed data, a missing end
  // and no zip structure at all. Cutting off 10 bytes breaks the record that closes a zip, which
  // is at least 22 bytes long.
  const Case cases[] = {
      {"the tool's own archive", packed, "ready", {"game.pak", "data/level1.dat"}},
      {"a stored zip made by hand", handMade, "ready", {"game.exe", "readme.txt"}},
      {"an empty archive", storedZip({}), "ready", Json::array()},
      {"a CRC that lies", storedZip({{"game.exe", "MZ..."}}, 1), "invalid", Json::array()},
      {"deflated data changed", damaged, "invalid", Json::array()},
      {"cut short", handMade.substr(0, handMade.size() - 10), "invalid", Json::array()},
      {"not a zip", kContent, "invalid", Json::array()},
  };
  for (const Case& c : cases) {
    std::string size = std::to_string(c.bytes.size());
    // The checksum is that of the case's own bytes, damaged or not, so the upload itself succeeds
    // and only the reading back can find fault.
    std::string id =
        openSession(sessionForm({{"checksum", sha256Of(c.bytes)}, {"total_size", size}}));
    // The whole file goes as one chunk. The range names its last byte, hence the minus one: ten
    // bytes are "bytes 0-9/10".
    Json reply = chunk(id, "bytes 0-" + std::to_string(c.bytes.size() - 1) + "/" + size, c.bytes);
    ASSERT_EQ(reply["status"], 200) << c.name << " " << reply.dump();
    EXPECT_EQ(reply["data"]["status"], c.status) << c.name;
    // All the cases send the same filename to the same build, and the file just uploaded is
    // expected at index 0 each time.
    Json file = store.state()["builds"][0]["files"][0];
    EXPECT_EQ(file["status"], c.status) << c.name;
    EXPECT_EQ(file["entries"], c.entries) << c.name;
    EXPECT_EQ(file["entry_count"], c.entries.size()) << c.name;
    // An invalid file must have a "problem" entry and a ready one must not, so both directions are
    // checked at once.
    EXPECT_EQ(file.contains("problem"), std::string(c.status) == "invalid") << c.name;
  }
}

}  // namespace
}  // namespace gantrix::e2e
