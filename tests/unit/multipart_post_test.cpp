// postMultipart over a real loopback server whose own multipart parser reads
// what we sent: the framing, the length, and the body resent whole after a
// redirect or a retry.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "client_test_server.h"
#include "core/error.h"
#include "net/client.h"
#include "net/multipart.h"
#include "net/retry.h"
#include "sys/sha256.h"
#include "zip_test_support.h"

namespace gantrix::net {
namespace {

using test_server::TestServer;
using testing_support::patternedBytes;
using testing_support::ScratchDir;

// The server's view of a multipart request, sent back as the reply's data.
Json describe(const httplib::Request& request) {
  // The parts go into the reply in the order the server's parser holds them. A file's content is
  // answered by size and digest alone, so the 3 MiB are not echoed back; the text is filled in
  // just for parts without a filename.
  Json parts = Json::array();
  for (const auto& [name, part] : request.files) {
    Sha256 sha;
    sha.update(part.content.data(), part.content.size());
    parts.push_back({{"name", part.name},
                     {"filename", part.filename},
                     {"type", part.content_type},
                     {"size", part.content.size()},
                     {"sha256", sha.hexDigest()},
                     {"text", part.filename.empty() ? part.content : ""}});
  }
  return {{"parts", parts},
          {"length", request.get_header_value("Content-Length")},
          {"type", request.get_header_value("Content-Type")},
          {"extra", request.get_header_value("X-Extra")}};
}

// Members are built in the order they are declared, and later ones use earlier ones: the client
// needs the server's URL, and path needs both dir and content. failuresLeft stands before the
// server because the handler reads it through this. Keep that order when adding members.
struct MultipartPostTest : ::testing::Test {
  int failuresLeft = 0;
  TestServer server{[this](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/redirect") {
      // Status 307 obliges the client to repeat the same method and body at the new place; a 303
      // would turn the POST into a GET and the form would be lost.
      response.status = 307;
      response.set_header("Location", "/target");
      return;
    }
    // Each failing answer uses up one of failuresLeft, so a test that sets it to 2 gets two 503
    // replies and then a normal one. At its default of 0 this path answers like any other.
    if (request.path == "/flaky" && failuresLeft > 0) {
      --failuresLeft;
      response.status = 503;
      response.set_content("busy", "text/plain");
      return;
    }
    // postMultipart hands back what stands under data, which is why the tests read parts and extra
    // directly from its result.
    response.set_content(writeJSON({{"success", true}, {"data", describe(request)}}),
                         "application/json");
  }};
  Client client{server.url("/api/v1"), "token-0123", "secret-4567"};
  ScratchDir dir;
  std::string content = patternedBytes(3 << 20, 5);
  std::string path = dir.write("build/game.zip", content);

  std::string sha256(const std::string& bytes) {
    Sha256 sha;
    sha.update(bytes.data(), bytes.size());
    return sha.hexDigest();
  }
  void expectParts(const Json& data) {
    const Json& parts = data["parts"];
    // A failed ASSERT leaves this helper but not the test that called it. It is still needed here,
    // since the checks below index three parts.
    ASSERT_EQ(parts.size(), 3u);
    // The server's parser keeps parts in a map by name.
    EXPECT_EQ(parts[0]["name"], "build_id");
    EXPECT_EQ(parts[0]["text"], "b-1");
    EXPECT_EQ(parts[1]["name"], "checksum");
    EXPECT_EQ(parts[2]["name"], "file");
    EXPECT_EQ(parts[2]["filename"], "game.zip");
    EXPECT_EQ(parts[2]["type"], "application/octet-stream");
    EXPECT_EQ(parts[2]["size"], content.size());
    EXPECT_EQ(parts[2]["sha256"], sha256(content));
  }
  const std::vector<FormField> fields = {{"build_id", "b-1"}, {"checksum", "c"}};
};

TEST_F(MultipartPostTest, SendsTheFormWithItsExactLength) {
  Json data = client.postMultipart(server.url("/upload"), fields, {{.field = "file", .path = path}},
                                   {{"X-Extra", "yes"}});
  expectParts(data);
  EXPECT_EQ(data["extra"], "yes");
  std::string type = data["type"];
  // Fatal, because the boundary is cut out by the length of this prefix and the expected framing
  // is built from it.
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
  std::string boundary = type.substr(std::string("multipart/form-data; boundary=").size());
  // The line break before a delimiter belongs to the delimiter, not to the part before it, so the
  // first delimiter goes without one and the later ones carry it.
  const std::string open = "--" + boundary + "\r\n", next = "\r\n" + open;
  std::string framing = open + "Content-Disposition: form-data; name=\"build_id\"\r\n\r\nb-1" +
                        next + "Content-Disposition: form-data; name=\"checksum\"\r\n\r\nc" + next +
                        "Content-Disposition: form-data; name=\"file\"; filename=\"game.zip\"\r\n"
                        "Content-Type: application/octet-stream\r\n\r\n" +
                        "\r\n--" + boundary + "--\r\n";
  // The framing is all that surrounds the file's bytes, with the file itself left out between its
  // headers and the closing delimiter. The file's 3145728 bytes plus the framing must give the
  // announced length exactly.
  EXPECT_EQ(std::stoull(data["length"].get<std::string>()), content.size() + framing.size());
  // A body this large would otherwise wait a round trip for "100 Continue".
  ASSERT_EQ(server.seen().size(), 1u);
  EXPECT_FALSE(server.seen()[0].has("Expect"));
}

TEST_F(MultipartPostTest, RedirectResendsTheWholeBody) {
  Json data =
      client.postMultipart(server.url("/redirect"), fields, {{.field = "file", .path = path}});
  expectParts(data);
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  // The same length on both requests, together with the digest checked by expectParts, shows that
  // the file was read again from its start for the second one.
  EXPECT_EQ(seen[0].header("Content-Length"), seen[1].header("Content-Length"));
  EXPECT_EQ(seen[1].path, "/target");
}

TEST_F(MultipartPostTest, RetryBuildsANewBody) {
  failuresLeft = 2;
  std::ostringstream progress;
  Json data = withRetry(
      progress, "upload",
      [&] {
        // The form is built inside the attempt, so each try opens the file and makes a body of its
        // own. The sleep passed below does nothing, so the waits of 1 and 2 seconds show up in the
        // progress text without being spent.
        return client.postMultipart(server.url("/flaky"), fields,
                                    {{.field = "file", .path = path}});
      },
      [](std::chrono::seconds) {});
  expectParts(data);
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].header("Content-Type"), seen[1].header("Content-Type"));  // fresh boundary
  EXPECT_EQ(progress.str(),
            "  upload failed (API error: Service Unavailable); retrying in 1s (1/4)\n"
            "  upload failed (API error: Service Unavailable); retrying in 2s (2/4)\n");
}

TEST_F(MultipartPostTest, FileThatShrankFailsAsANetworkError) {
  // The body is built by hand and sent with send, because postMultipart leaves no moment between
  // the two at which to cut the file. The size is taken here, so after the cut just 1000 of the
  // promised 3145728 bytes can be read.
  MultipartBody body = multipartBody(fields, {{.field = "file", .path = path}});
  std::filesystem::resize_file(path, 1000);
  try {
    client.send("POST", server.url("/upload"), &body, {{"Content-Type", body.contentType()}});
    FAIL() << "a short body was sent as whole";
  } catch (const Error& error) {
    EXPECT_TRUE(error.isNetwork()) << error.text();
    EXPECT_NE(error.text().find("shorter than when the upload began"), std::string::npos)
        << error.text();
  }
}

TEST_F(MultipartPostTest, MissingFileIsRefusedBeforeSending) {
  try {
    // The good file comes first and the missing one second, so a client that opened files while
    // sending would already have reached the server. The empty list of seen requests at the end
    // rules that out.
    client.postMultipart(
        server.url("/upload"), fields,
        {{.field = "file", .path = path}, {.field = "file", .path = dir / "nope"}});
    FAIL() << "sent";
  } catch (const Error& error) {
    EXPECT_TRUE(error.isUsage());
    EXPECT_EQ(error.text(), "cannot open " + dir / "nope" + ": No such file or directory");
  }
  EXPECT_TRUE(server.seen().empty());
}

}  // namespace
}  // namespace gantrix::net
