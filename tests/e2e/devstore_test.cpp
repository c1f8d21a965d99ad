// The local store emulator, exercised over loopback HTTP through the e2e
// harness: the deploy-key check, info and media from seeded state, the
// request log and every kind of fault that later tests rely on.
#include <zlib.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;

// Unpacks one gzip stream in a single call. The 16 added to the window bits makes zlib accept the
// gzip format only. The output buffer is fixed at 1 MiB and Z_FINISH has to reach the end of the
// stream, so a reply that unpacks to more gives "(not gzip)" too, as do damaged or plain bytes.
std::string gunzip(const std::string& bytes) {
  z_stream stream{};
  inflateInit2(&stream, 15 + 16);
  std::string out(1 << 20, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : "(not gzip)";
}

// Parses without exceptions: no reply gives null and a body that is not JSON gives a discarded
// value, so a bad answer gets as far as the caller's own checks.
Json jsonOf(const httplib::Result& result) {
  return result ? Json::parse(result->body, nullptr, false) : Json();
}

// Talks to the emulator over plain HTTP, without the gantrix binary. Tests shape the store through
// its control calls (seed, addFault), send requests with get() and post(), which carry the right
// key, and then compare the reply, the request log or both. The store is a member, so state,
// faults and log start afresh in each test but add up within one.
class DevstoreTest : public testing::Test {
 protected:
  static constexpr const char* kInfo = "/api/v1/tool/info";
  static constexpr const char* kMedia = "/api/v1/tool/media";
  static constexpr const char* kUpload = "/api/v1/tool/upload/files";

  httplib::Headers key() const {
    return {{"X-Access-Token", store.accessToken()}, {"X-Secret-Key", store.secretKey()}};
  }
  // A new client per call, and with it a new connection, so that a connection dropped in one case
  // cannot spoil the next request.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", store.port());
    c.set_read_timeout(60);
    return c;
  }
  httplib::Result get(const std::string& path) { return client().Get(path, key()); }
  httplib::Result post(const std::string& path, const std::string& body, const std::string& type) {
    return client().Post(path, key(), body, type);
  }
  // The data of a successful envelope from the API.
  Json data(const std::string& path) {
    // The check is not fatal: on a refusal the test is marked as failed with the body in the
    // message, and the caller goes on with whatever "data" holds.
    httplib::Result result = get(path);
    Json reply = jsonOf(result);
    EXPECT_EQ(reply.value("success", false), true)
        << path << ": " << (result ? result->body : "no reply");
    return reply["data"];
  }

  Devstore store;
};

TEST_F(DevstoreTest, DeployKeyIsCheckedOnEveryServiceRequest) {
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
    const char* key;
  };
  // "missing" is logged as soon as one of the two headers is absent, "wrong" when both are there
  // but one does not match. The client sees no difference: status and code are the same for all
  // five refusals.
  const Case cases[] = {
      {"no key", {}, 401, "missing"},
      {"token only", {{"X-Access-Token", "devstore-access"}}, 401, "missing"},
      {"secret only", {{"X-Secret-Key", "devstore-secret"}}, 401, "missing"},
      {"wrong secret",
       {{"X-Access-Token", "devstore-access"}, {"X-Secret-Key", "wrong-secret"}},
       401,
       "wrong"},
      {"wrong token",
       {{"X-Access-Token", "wrong-token"}, {"X-Secret-Key", "devstore-secret"}},
       401,
       "wrong"},
      {"right key", key(), 200, "ok"},
  };
  for (const Case& c : cases) {
    // Not get(), which would add the right key to every case.
    httplib::Result result = client().Get(kInfo, c.headers);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what;
    Json reply = jsonOf(result);
    EXPECT_EQ(reply["success"], c.status == 200) << c.what;
    if (c.status == 401) {
      EXPECT_EQ(reply["error"]["code"], 4025) << c.what;
      EXPECT_FALSE(reply["error"]["message"].get<std::string>().empty()) << c.what;
    }
  }
  Json requests = store.requests();
  // Fatal, because the loop below pairs log entries with cases by index.
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(requests[i]["key"], cases[i].key) << cases[i].what;
  // The key's values, right or wrong, never reach the log.
  std::string log = requests.dump();
  // The whole log is searched as text, so a key value would be found in any field, not just among
  // the headers.
  for (const char* secret : {"devstore-access", "devstore-secret", "wrong-secret", "wrong-token"})
    EXPECT_THAT(log, testing::Not(HasSubstr(secret)));
  EXPECT_EQ(requests.back()["headers"]["x-secret-key"], "(not recorded)");
}

TEST_F(DevstoreTest, UnknownEndpointsAnswerAnEnvelope) {
  // "/api/v1/toolbox" and "/api/v1tool/info" nearly match the service prefix: it has to end at a
  // path separator. The requests carry the right key, so the answer is 404 and not 401.
  for (const char* path :
       {"/api/v1/tool/nothing", "/api/v1/toolbox", "/api/v1tool/info", "/tool/info", "/"}) {
    httplib::Result result = get(path);
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(result->status, 404) << path;
    Json reply = jsonOf(result);
    EXPECT_EQ(reply["success"], false) << path;
    EXPECT_EQ(reply["error"]["code"], 4040) << path;
  }
  // A known path with another method is no endpoint either.
  httplib::Result result = post(kInfo, "{}", "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
}

TEST_F(DevstoreTest, FreshStoreHasADraftDemoGame) {
  Json info = data(kInfo);
  EXPECT_FALSE(info["name"].get<std::string>().empty());
  // The form of a random (version 4) UUID: the third group begins with 4, the fourth with 8, 9, a
  // or b.
  EXPECT_TRUE(std::regex_match(
      info["game_uid"].get<std::string>(),
      std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_THAT(info["url"].get<std::string>(), testing::StartsWith(store.origin() + "/games/"));
  EXPECT_EQ(info["visibility"], "private");
  EXPECT_EQ(info["status"], "draft");
  EXPECT_EQ(info["builds"], 0);
  EXPECT_EQ(info["channels"], Json::array());
  EXPECT_EQ(info["lint"]["ready"], false);
  // Lower bounds only, so that further lint findings do not break this test.
  EXPECT_GE(info["lint"]["errors"].size(), 2u);
  EXPECT_GE(info["lint"]["warnings"].size(), 1u);
  // In binary units: 5 GiB for a build file, 512 MiB for a symbol file, 64 MiB for a single upload
  // and 16 MiB for a chunk.
  EXPECT_EQ(info["limits"], Json::parse(R"({"build_file_max":5368709120,"symbol_file_max":536870912,
      "single_upload_max":67108864,"chunk_size":16777216})"));
  Json media =
      Json::parse(R"({"game_uid":"","cover":"","thumbnail":"","gallery":[],"gallery_max":20})");
  // Copied from the reply, since only the form of the UID is known here; everything else is
  // compared with fixed values.
  media["game_uid"] = info["game_uid"];
  EXPECT_EQ(info["media"], media);
  // The media endpoint gives the same object that info embeds.
  EXPECT_EQ(data(kMedia), media);
}

TEST_F(DevstoreTest, InfoAndMediaFollowSeededState) {
  Json gallery = Json::array();
  for (int i = 0; i < 4; ++i)
    gallery.push_back(Json{{"uid", fmt::format("uid-{}", i)},
                           {"url", fmt::format("http://img/{}.png", i)},
                           {"position", i}});
  // Seeding merges into the game that is already there: "visibility" is not named here and keeps
  // its value. "gallery_max" is a string on purpose, so a client can be tested against a member of
  // the wrong type.
  store.seed(
      {{"game", {{"name", "Seeded"}, {"channels", {{{"channel", "beta"}, {"build_id", "b1"}}}}}},
       {"media",
        {{"cover", "http://img/c.png"},
         {"thumbnail", "http://img/t.png"},
         {"gallery", gallery},
         {"gallery_max", "30"}}},
       {"builds", {{{"build_id", "b1"}}, {{"build_id", "b2"}}, {{"build_id", "b3"}}}}});

  Json info = data(kInfo);
  EXPECT_EQ(info["name"], "Seeded");
  EXPECT_EQ(info["visibility"], "private");  // untouched members stay
  EXPECT_EQ(info["builds"], 3);
  EXPECT_EQ(info["channels"], Json::parse(R"([{"channel":"beta","build_id":"b1"}])"));
  // No lint was seeded at this point, so it is worked out from the state: what a fresh store lacks
  // has been filled in, and both lists are empty.
  EXPECT_EQ(info["lint"], Json::parse(R"({"ready":true,"errors":[],"warnings":[]})"));
  Json media = {{"game_uid", info["game_uid"]},
                {"cover", "http://img/c.png"},
                {"thumbnail", "http://img/t.png"},
                {"gallery", gallery},
                {"gallery_max", "30"}};  // odd types reach the client as seeded
  EXPECT_EQ(info["media"], media);
  EXPECT_EQ(data(kMedia), media);

  // A seeded lint wins over the worked-out one; null removes a member.
  store.seed({{"game", {{"lint", {{"ready", "maybe"}}}, {"name", nullptr}}}});
  info = data(kInfo);
  // The seeded lint is passed on whole, without the "errors" and "warnings" that the worked-out
  // one has.
  EXPECT_EQ(info["lint"], Json::parse(R"({"ready":"maybe"})"));
  EXPECT_FALSE(info.contains("name"));
  // The member is gone from the stored state too, not merely left out of the reply.
  EXPECT_FALSE(store.state()["game"].contains("name"));
}

TEST_F(DevstoreTest, StateFileCarriesStateToAnotherStore) {
  store.seed({{"game", {{"name", "Carried Over"}}}});
  TempDir dir;
  std::filesystem::path copy = dir.path() / "state.json";
  // Copied while the first store is still running, so the seeded state must be in the file by the
  // time seed() has returned. The copy also keeps the two stores from sharing one file.
  std::filesystem::copy_file(store.stateFile(), copy);

  Devstore second({"--state", copy.string()});
  httplib::Client c("127.0.0.1", second.port());
  Json reply = jsonOf(c.Get(
      kInfo, {{"X-Access-Token", second.accessToken()}, {"X-Secret-Key", second.secretKey()}}));
  EXPECT_EQ(reply["data"]["name"], "Carried Over");
}

TEST_F(DevstoreTest, RequestLogRecordsTextBodiesAndChecksumsOthers) {
  struct Case {
    const char* type;
    std::string body;
    bool keepsText;
  };
  // The binary body needs its explicit length of 9, as it begins with a zero byte that would
  // otherwise end the string. The last body is 1 MiB of blanks plus two brackets, 1048578 bytes,
  // and so loses its text although its type is JSON.
  const Case cases[] = {
      {"application/json", R"({"version":"1.2","tags":["a"]})", true},
      {"application/x-www-form-urlencoded", "build_id=b1&os=linux&title=two+words", true},
      {"application/octet-stream", std::string("\x00\x01\xff bytes", 9), false},
      {"application/json", "[" + std::string(1 << 20, ' ') + "]", false},  // beyond 1 MiB
  };
  // The path is no endpoint, so each request is answered with 404 and still logged in full. The
  // query is expected back undecoded, with "%2F" as it was sent.
  for (const Case& c : cases) post("/api/v1/tool/probe?x=1&y=%2F", c.body, c.type);

  Json requests = store.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Json& entry = requests[i];
    const Json& body = entry["body"];
    SCOPED_TRACE(cases[i].type);
    EXPECT_EQ(entry["method"], "POST");
    EXPECT_EQ(entry["path"], "/api/v1/tool/probe");
    EXPECT_EQ(entry["query"], "x=1&y=%2F");
    EXPECT_EQ(entry["content_type"], cases[i].type);
    EXPECT_EQ(entry["headers"]["content-type"], cases[i].type);
    EXPECT_EQ(entry["content_length"], cases[i].body.size());
    EXPECT_EQ(entry["status"], 404);
    EXPECT_EQ(body["size"], cases[i].body.size());
    EXPECT_EQ(body["sha256"], sha256Of(cases[i].body));
    EXPECT_EQ(body["complete"], true);
    // Size and checksum are logged for every body; the text only for a textual type of moderate
    // size.
    EXPECT_EQ(body.contains("text"), cases[i].keepsText);
    if (cases[i].keepsText) {
      EXPECT_EQ(body["text"], cases[i].body);
    }
  }
  EXPECT_EQ(requests[0]["body"]["json"], Json::parse(cases[0].body));

  store.clearRequests();
  EXPECT_EQ(store.requests(), Json::array());
}

std::string multipartType(const std::string& boundary) {
  return "multipart/form-data; boundary=" + boundary;
}

TEST_F(DevstoreTest, RequestLogParsesMultipartBodiesIntoParts) {
  const std::string boundary = "b0undary";
  // The file holds many near-boundaries, so whichever way the body is split
  // into reads, a delimiter candidate straddles some of them.
  std::string near = "\r\n--" + boundary.substr(0, boundary.size() - 1) + "x";
  // One round adds 16 bytes: CRLF and two dashes (4), "b0undarx" (8) and "data" (4). The file thus
  // ends up at exactly 3 MiB, with 196608 delimiters that are wrong only in their last character.
  std::string file;
  while (file.size() < 3 * 1024 * 1024) file += near + "data";
  // Written out by hand, so that the bytes on the wire, the escaped quotes in the file name among
  // them, do not depend on how a library would build them.
  std::string body =
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"build_id\"\r\n\r\nb-1\r\n--" +
      boundary +
      "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"game \\\"1\\\".zip\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n" +
      file + "\r\n--" + boundary + "--\r\n";
  post(kUpload, body, multipartType(boundary));

  Json logged = store.requests()[0]["body"];
  EXPECT_FALSE(logged.contains("error")) << logged["error"];
  EXPECT_EQ(logged["size"], body.size());
  Json parts = logged["parts"];
  ASSERT_EQ(parts.size(), 2u);
  // Compared as a whole object, so a plain field must not carry a "filename" or "content_type"
  // either.
  Json field = {{"name", "build_id"},
                {"headers", {"Content-Disposition: form-data; name=\"build_id\""}},
                {"size", 3},
                {"sha256", sha256Of("b-1")},
                {"value", "b-1"}};
  EXPECT_EQ(parts[0], field);
  EXPECT_EQ(parts[1]["name"], "file");
  EXPECT_EQ(parts[1]["filename"], "game \"1\".zip");
  EXPECT_EQ(parts[1]["content_type"], "application/octet-stream");
  EXPECT_EQ(parts[1]["size"], file.size());
  EXPECT_EQ(parts[1]["sha256"], sha256Of(file));
  // The content of a file part is not logged; its size and checksum stand in for it.
  EXPECT_FALSE(parts[1].contains("value"));
}

TEST_F(DevstoreTest, RequestLogNamesMultipartFramingErrors) {
  // Ends without CRLF, because the line break before a delimiter belongs to the delimiter; each
  // case below adds its own, right or wrong.
  const std::string part = "Content-Disposition: form-data; name=\"a\"\r\n\r\nv";
  struct Case {
    const char* what;
    std::string type;
    std::string body;
    const char* error;
  };
  // Each body departs from a well-formed one in a single place, except in the last two cases,
  // where the header is at fault: it names no boundary, or one of 71 characters, where the
  // multipart standard allows 70.
  const Case cases[] = {
      {"preamble", multipartType("B"), "hello\r\n--B\r\n" + part + "\r\n--B--\r\n",
       "does not begin with the boundary"},
      {"bare LF", multipartType("B"),
       "--B\r\nContent-Disposition: form-data; name=\"a\"\n\r\nv\r\n--B--\r\n",
       "does not end with CRLF"},
      {"no closing boundary", multipartType("B"), "--B\r\n" + part + "\r\n",
       "ends before the closing boundary"},
      {"no CRLF after closing", multipartType("B"), "--B\r\n" + part + "\r\n--B--",
       "not followed by CRLF"},
      {"epilogue", multipartType("B"), "--B\r\n" + part + "\r\n--B--\r\nmore",
       "data follows the closing boundary"},
      {"padding after boundary", multipartType("B"), "--B \r\n" + part + "\r\n--B--\r\n",
       "not followed by CRLF or \"--\""},
      {"no name", multipartType("B"), "--B\r\nContent-Disposition: form-data\r\n\r\nv\r\n--B--\r\n",
       "has no name"},
      {"no boundary", "multipart/form-data", "--B\r\n" + part + "\r\n--B--\r\n", "has no boundary"},
      {"bad boundary", multipartType(std::string(71, 'b')), "", "not a valid multipart boundary"},
  };
  for (const Case& c : cases) post(kUpload, c.body, c.type);
  Json requests = store.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  // A log entry without "error" gives an empty string here, which fails the match instead of
  // throwing.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_THAT(requests[i]["body"].value("error", ""), HasSubstr(cases[i].error)) << cases[i].what;
}

TEST_F(DevstoreTest, FaultsAnswerWithTheRepliesTheyDescribe) {
  std::string envelope8m = R"({"success":true,"data":{"pad":")";
  envelope8m += std::string(8 * 1024 * 1024 - envelope8m.size() - 4, 'p') + R"("}})";
  struct Case {
    const char* what;
    Json rule;
    int status;
    std::string body;  // empty: check the envelope below
    // Expected "error" member of the envelope; used only when `body` is empty.
    Json error;
    const char* type;
  };
  // A bare status is filled up to a whole envelope, with code 0 and the usual reason phrase as
  // message. A code makes the reply a refusal even with status 200. A rule with a body is sent as
  // it stands, with status 200 and plain text unless it says otherwise; "AAEC/w==" stands for the
  // four bytes 00 01 02 ff.
  const Case cases[] = {
      {"error envelope",
       {{"status", 503}, {"code", 4290}, {"message", "slow down"}, {"data", {{"retry", 1}}}},
       503,
       "",
       {{"code", 4290}, {"message", "slow down"}, {"data", {{"retry", 1}}}},
       "application/json"},
      {"refusal with 200",
       {{"status", 200}, {"code", 4039}, {"message", "gone"}},
       200,
       "",
       {{"code", 4039}, {"message", "gone"}},
       "application/json"},
      {"bare status",
       {{"status", 502}},
       502,
       "",
       {{"code", 0}, {"message", "Bad Gateway"}},
       "application/json"},
      {"raw OK", {{"body", "OK"}}, 200, "OK", nullptr, "text/plain; charset=utf-8"},
      {"html page",
       {{"status", 502}, {"body", "<html>bad gateway</html>"}, {"content_type", "text/html"}},
       502,
       "<html>bad gateway</html>",
       nullptr,
       "text/html"},
      {"binary",
       {{"body_base64", "AAEC/w=="}, {"content_type", "application/octet-stream"}},
       200,
       std::string("\x00\x01\x02\xff", 4),
       nullptr,
       "application/octet-stream"},
      {"exactly 8 MiB",
       {{"body", envelope8m}, {"content_type", "application/json"}},
       200,
       envelope8m,
       nullptr,
       "application/json"},
      {"9 MiB",
       {{"body", std::string(9 * 1024 * 1024, 'z')}},
       200,
       std::string(9 * 1024 * 1024, 'z'),
       nullptr,
       "text/plain; charset=utf-8"},
  };
  for (const Case& c : cases) {
    Json rule = c.rule;
    rule["path"] = kInfo;
    store.addFault(rule);
    httplib::Result result = get(kInfo);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what;
    EXPECT_EQ(result->get_header_value("Content-Type"), c.type) << c.what;
    if (!c.body.empty()) {
      // A plain comparison, because EXPECT_EQ would print megabytes of body on a mismatch.
      EXPECT_TRUE(result->body == c.body) << c.what << ": " << result->body.size() << " bytes";
    } else {
      Json reply = jsonOf(result);
      EXPECT_EQ(reply["success"], false) << c.what;
      EXPECT_EQ(reply["error"], c.error) << c.what;
    }
    // Each rule applied once and is spent: the next request is served.
    EXPECT_EQ(get(kInfo)->status, 200) << c.what;
  }
}

TEST_F(DevstoreTest, FaultHeadersAndDelayApplyToTheReply) {
  store.addFault(
      {{"path", kInfo}, {"status", 429}, {"code", 4290}, {"headers", {{"Retry-After", "7"}}}});
  httplib::Result result = get(kInfo);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 429);
  EXPECT_EQ(result->get_header_value("Retry-After"), "7");

  // A rule with nothing but a delay does not replace the answer.
  store.addFault({{"path", kInfo}, {"delay_ms", 300}});
  auto start = std::chrono::steady_clock::now();
  result = get(kInfo);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);  // delayed, otherwise served as usual
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(DevstoreTest, GzipFaultSendsTheReplyCompressed) {
  // Once around a reply that is served as usual and once around one made up by the rule.
  for (Json rule : {Json{{"gzip", true}}, Json{{"gzip", true}, {"status", 500}, {"code", 7}}}) {
    rule["path"] = kMedia;
    store.addFault(rule);
    httplib::Client c = client();
    // Otherwise httplib would unpack the body itself, and the test could not tell whether it had
    // been sent compressed.
    c.set_decompress(false);
    httplib::Result result = c.Get(kMedia, key());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->get_header_value("Content-Encoding"), "gzip");
    // A second header would announce that the body was compressed twice.
    EXPECT_EQ(result->get_header_value_count("Content-Encoding"), 1u);
    Json reply = Json::parse(gunzip(result->body), nullptr, false);
    EXPECT_EQ(reply["success"], !rule.contains("status")) << reply;
    if (rule.contains("status")) {
      EXPECT_EQ(reply["error"]["code"], 7);
    }
  }
}

TEST_F(DevstoreTest, SkipAndTimesCountMatchingRequests) {
  struct Case {
    const char* what;
    std::vector<Json> rules;
    std::vector<int> statuses;  // of five GET requests to /tool/info
  };
  // A rule answers once unless `times` says otherwise, and `times` 0 means without end. In the
  // last case the first rule lets two requests pass: the second rule takes request 1 (503) and is
  // spent, request 2 is served, request 3 gets the 500, and the rest are served again.
  const Case cases[] = {
      {"skip then times",
       {{{"path", kInfo}, {"skip", 1}, {"times", 2}, {"status", 503}}},
       {200, 503, 503, 200, 200}},
      {"forever", {{{"path", kInfo}, {"times", 0}, {"status", 500}}}, {500, 500, 500, 500, 500}},
      {"other method",
       {{{"path", kInfo}, {"method", "post"}, {"status", 500}}},
       {200, 200, 200, 200, 200}},
      {"prefix",
       {{{"path", "/api/v1/tool/*"}, {"times", 2}, {"status", 500}}},
       {500, 500, 200, 200, 200}},
      {"other path",
       {{{"path", "/api/v1/tool/info/x"}, {"status", 500}}},
       {200, 200, 200, 200, 200}},
      {"first rule with uses wins",
       {{{"path", kInfo}, {"skip", 2}, {"status", 500}}, {{"path", kInfo}, {"status", 503}}},
       {503, 200, 500, 200, 200}},
  };
  for (const Case& c : cases) {
    // Rules from the case before may still be live: the endless one, or one that never matched.
    store.clearFaults();
    for (const Json& rule : c.rules) store.addFault(rule);
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i) statuses.push_back(get(kInfo)->status);
    EXPECT_EQ(statuses, c.statuses) << c.what;
  }
  // Still the rules of the last case, since spent rules stay listed. The first has seen all five
  // requests, those it skipped and those after its only use included.
  Json listed = store.faults();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["seen"], 5);
  EXPECT_EQ(listed[0]["used"], 1);
  EXPECT_EQ(listed[1]["used"], 1);
}

// Generates `size` bytes as the client sends them, counting what it gave.
httplib::ContentProvider streamedBody(size_t& given) {
  // `given` is captured by reference and must outlive the request. It is set before the write, so
  // it counts the block being sent even if that write fails; a false from the sink ends the
  // upload. Blocks are at most 64 KiB.
  return [&given](size_t offset, size_t length, httplib::DataSink& sink) {
    static const std::string block(64 * 1024, 'u');
    size_t n = std::min(length, block.size());
    given = offset + n;
    return sink.write(block.data(), n);
  };
}

TEST_F(DevstoreTest, DropClosesTheConnectionWithoutAnAnswer) {
  // Far more than the socket buffers are expected to take, so a client that is cut off early
  // cannot have handed over everything.
  constexpr size_t kLarge = 64 * 1024 * 1024;
  struct Case {
    const char* what;
    Json rule;
    size_t bodySize;     // 0: a GET
    size_t loggedBytes;  // of the body, as the log shows them
  };
  // `drop_after_bytes` is enough without `drop`, as the last case shows: all 1000 bytes are read
  // and logged, and the connection is closed without an answer although the limit was never
  // reached.
  const Case cases[] = {
      {"at once", {{"drop", true}}, 0, 0},
      {"at once, large body", {{"drop", true}}, kLarge, 0},
      {"after 1 MiB of a large body",
       {{"drop", true}, {"drop_after_bytes", 1 << 20}},
       kLarge,
       1 << 20},
      {"body shorter than the limit", {{"drop_after_bytes", 1 << 20}}, 1000, 1000},
  };
  for (const Case& c : cases) {
    // Leaves the request of this case as the first entry of the log.
    store.clearRequests();
    Json rule = c.rule;
    rule["path"] = kUpload;
    store.addFault(rule);
    size_t given = 0;
    httplib::Result result = c.bodySize == 0
                                 ? get(kUpload)
                                 : client().Post(kUpload, key(), c.bodySize, streamedBody(given),
                                                 "application/octet-stream");
    EXPECT_FALSE(result) << c.what << ": answered " << (result ? result->status : 0);
    if (c.bodySize == kLarge) {
      EXPECT_LT(given, kLarge) << c.what << ": the whole body went out";
    }

    Json entry = store.requests()[0];
    // Status 0 in the log means that no answer was sent.
    EXPECT_EQ(entry["status"], 0) << c.what;
    EXPECT_EQ(entry["body"]["size"], c.loggedBytes) << c.what;
    // "complete" compares what was read with what was announced: true for the GET (0 of 0) and for
    // the short body (1000 of 1000), false for both large ones.
    EXPECT_EQ(entry["body"]["complete"], c.loggedBytes == c.bodySize) << c.what;
    EXPECT_EQ(get(kInfo)->status, 200) << c.what << ": the emulator still serves";
  }
}

TEST_F(DevstoreTest, RedirectSendsTheClientToAnotherHost) {
  // The same server and port under another name, so the redirect changes the host without needing
  // a second emulator.
  const std::string target = "http://localhost:" + std::to_string(store.port()) + kInfo;
  for (int status : {301, 302, 303, 307, 308}) {
    store.addFault({{"path", kInfo}, {"redirect", target}, {"redirect_status", status}});
    httplib::Result result = get(kInfo);
    ASSERT_TRUE(result) << status;
    EXPECT_EQ(result->status, status);
    EXPECT_EQ(result->get_header_value("Location"), target);
  }

  // The loop above has logged five requests, and the entries below are taken by index.
  store.clearRequests();
  store.addFault({{"path", kInfo}, {"redirect", target}, {"redirect_status", 307}});
  httplib::Client c = client();
  c.set_follow_location(true);
  httplib::Result result = c.Get(kInfo, key());
  ASSERT_TRUE(result);
  // The rule was spent on the first request, so the second is served. That it gets 200 and not 401
  // also means that this client sent the key headers again to the other host name.
  EXPECT_EQ(result->status, 200);
  Json requests = store.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["headers"]["host"], "127.0.0.1:" + std::to_string(store.port()));
  EXPECT_EQ(requests[0]["status"], 307);
  EXPECT_EQ(requests[1]["headers"]["host"], "localhost:" + std::to_string(store.port()));
  EXPECT_EQ(requests[1]["status"], 200);
}

TEST_F(DevstoreTest, MalformedFaultRulesAreRefused) {
  struct Case {
    Json rule;
    const char* error;
  };
  // Contradictions are refused as well as bad values: two kinds of fault in one rule, a raw body
  // together with an envelope code, a code without a status. An unknown field is named in the
  // message, so a misspelt "statuss" cannot silently turn a rule into one that does nothing.
  const Case cases[] = {
      {{{"status", 500}}, "path is required"},
      {{{"path", kInfo}, {"statuss", 500}}, "unknown field \"statuss\""},
      {{{"path", kInfo}, {"drop", true}, {"redirect", "http://localhost/"}}, "does one of"},
      {{{"path", kInfo}, {"body", "x"}, {"code", 1}, {"status", 500}}, "not both"},
      {{{"path", kInfo}, {"code", 4039}}, "needs a status"},
      {{{"path", kInfo}, {"redirect", "http://localhost/"}, {"redirect_status", 200}},
       "redirect_status"},
      {{{"path", kInfo}, {"status", 99}}, "status must be"},
      {{{"path", kInfo}, {"times", -1}, {"status", 500}}, "times must be"},
      {{{"path", kInfo}, {"body_base64", "!!!!"}}, "not valid base64"},
  };
  for (const Case& c : cases) {
    try {
      store.addFault(c.rule);
      // Reached only if addFault() did not throw; the message shows which rule got through.
      ADD_FAILURE() << "accepted " << c.rule;
    } catch (const std::exception& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.error)) << c.rule;
    }
  }
  // A refused rule leaves nothing behind in the store.
  EXPECT_EQ(store.faults(), Json::array());
}

}  // namespace
}  // namespace gantrix::e2e
