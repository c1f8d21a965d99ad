// What the client puts on the wire and how transport failures read, over a
// real loopback server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "client_test_server.h"
#include "core/error.h"
#include "net/client.h"
#include "net/connection.h"
#include "net/service_error.h"
#include "net/string_body.h"

namespace gantrix::net {
namespace {

using test_server::closedPort;
using test_server::SeenRequest;
using test_server::TestServer;

// Compresses in a single call. It uses EXPECT rather than ASSERT because ASSERT returns without a
// value, which a function returning a string does not allow.
std::string gzipped(const std::string& text) {
  z_stream stream{};
  // 16 above the window bits asks zlib for the gzip wrapper.
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the worst-case size, so one deflate call with Z_FINISH has room to reach
  // the end of the stream. The string is cut to the real length afterwards.
  std::string out(deflateBound(&stream, text.size()), '\0');
  // zlib declares the input pointer as non-const but does not write through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Echoes the request back as the envelope's data; /gzip answers compressed.
struct TransportTest : ::testing::Test {
  TestServer server{[](const httplib::Request& request, httplib::Response& response) {
    std::string reply = writeJSON(
        {{"success", true}, {"data", {{"method", request.method}, {"body", request.body}}}});
    if (request.path == "/gzip") {
      // A type the server would not compress on its own, so these are our bytes.
      response.set_header("Content-Encoding", "gzip");
      response.set_content(gzipped(reply), "application/octet-stream");
      return;
    }
    response.set_content(reply, "application/json");
  }};
  // The base ends in a slash on purpose: the recorded paths below must not contain a double one.
  Client client{server.url("/api/v1/"), "token-0123", "secret-4567"};
};

TEST_F(TransportTest, SendsTheKeyAndJSONWithExactLength) {
  // The keys go in as z, then a, to show that a request body keeps the order of insertion.
  Json value = Json::object();
  value["z"] = "<&>";
  value["a"] = 1;
  Json data = client.postJSON("/tool/items", value);
  EXPECT_EQ(data["body"], R"({"z":"\u003c\u0026\u003e","a":1})");
  client.getJSON("/tool/info");
  client.Delete("/tool/items/7");

  auto seen = server.seen();
  // ASSERT, because the lines below index into the list and must not run if it is shorter.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].path, "/api/v1/tool/items");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("Content-Length"), std::to_string(seen[0].body.size()));
  // Content-Length and chunked transfer exclude each other; the length is known before sending, so
  // the body is not chunked.
  EXPECT_FALSE(seen[0].has("Transfer-Encoding"));
  for (const SeenRequest& request : seen) {
    EXPECT_EQ(request.header("X-Access-Token"), "token-0123");
    EXPECT_EQ(request.header("X-Secret-Key"), "secret-4567");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("User-Agent"), "gantrix/0.1.9");
    EXPECT_EQ(request.header("Accept-Encoding"), "gzip");
  }
  // GET and DELETE carry no body here, so they must not announce a content type either.
  for (const SeenRequest& request : {seen[1], seen[2]}) {
    EXPECT_FALSE(request.has("Content-Type")) << request.method;
    EXPECT_TRUE(request.body.empty()) << request.method;
  }
  EXPECT_EQ(seen[2].method, "DELETE");
  EXPECT_EQ(seen[2].path, "/api/v1/tool/items/7");
}

TEST_F(TransportTest, PostsFormsAndLetsCallersReplaceHeaders) {
  // Fields come out in key order, a before b, while the values under one key keep their own order.
  // The space in "x y" becomes a plus sign.
  Json data = client.postForm(server.url("/upload?x=1"), {{"b", {"x y"}}, {"a", {"1", "2"}}});
  EXPECT_EQ(data["body"], "a=1&a=2&b=x+y");
  // The lower-case name has to replace the client's own Accept header. Names are compared without
  // regard to case, so a second header would make the count below 2.
  client.send("PUT", server.url("/raw"), nullptr, {{"accept", "text/plain"}});

  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  // The server splits off the query, so `path` holds no "?x=1".
  EXPECT_EQ(seen[0].path, "/upload");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[1].headers.count("Accept"), 1u);
  EXPECT_EQ(seen[1].header("Accept"), "text/plain");
  // A PUT with no body still states a length of zero, so the server does not have to guess whether
  // one follows.
  EXPECT_EQ(seen[1].header("Content-Length"), "0");
  EXPECT_FALSE(seen[1].has("Content-Type"));
}

TEST_F(TransportTest, DecodesGzipReplies) {
  EXPECT_EQ(client.getJSON("/gzip")["method"], "GET");
}

TEST_F(TransportTest, ReusesOneConnection) {
  for (int i = 0; i < 3; ++i) client.getJSON("/tool/info");
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  // A new connection would come from another local port, so equal ports mean the first one was
  // kept open and used again.
  EXPECT_EQ(seen[1].remotePort, seen[0].remotePort);
  EXPECT_EQ(seen[2].remotePort, seen[0].remotePort);
}

// Announces more bytes than it delivers, or fails while being read.
class BrokenBody : public BodySource {
 public:
  explicit BrokenBody(bool throws) : throws_(throws) {}
  // The promised length, which goes out before the body. read() delivers only 100 bytes of it.
  int64_t size() const override { return 1000; }
  size_t read(char* buffer, size_t capacity) override {
    if (delivered_ == 100) {
      if (throws_) throw plainError("failed to read file: disk gone");
      // Returning 0 means the end of the body, 900 bytes short of what size() announced.
      return 0;
    }
    // Caps the total at 100 whatever the buffer size: a capacity of 64 gives 64 bytes, then 36,
    // and the call after that fails.
    size_t count = std::min<size_t>(capacity, 100 - delivered_);
    std::fill(buffer, buffer + count, 'b');
    delivered_ += count;
    return count;
  }
  // Starts the count again, so a second sending of the same body would fail at the same place.
  void rewind() override { delivered_ = 0; }

 private:
  bool throws_;
  size_t delivered_ = 0;
};

TEST_F(TransportTest, BodyThatEndsEarlyFailsTheRequest) {
  struct Case {
    bool throws;
    std::string cause;
  };
  for (const Case& c : {Case{false, "the request body ended after 100 of 1000 bytes"},
                        Case{true, "failed to read file: disk gone"}}) {
    // A fresh body for each row, so that `delivered_` starts at 0.
    BrokenBody body(c.throws);
    try {
      client.send("POST", server.url("/upload"), &body, {});
      FAIL() << "no error";
    } catch (const Error& error) {
      // An exception thrown by the body source does not come through as it is: it turns into a
      // network error with the source's message as its cause.
      EXPECT_TRUE(error.isNetwork());
      // The message names the method and the URL before the cause, in the same form for both rows.
      EXPECT_EQ(error.text(), "network error: POST " + server.url("/upload") + ": " + c.cause);
    }
  }
  // The next request still works.
  EXPECT_EQ(client.getJSON("/tool/info")["method"], "GET");
}

TEST(TransportFailureTest, RefusedConnectionIsANetworkErrorWithoutSecrets) {
  // Ports chosen by the system have at least four digits, which matters because scrubSecrets
  // leaves anything of three bytes or fewer in place.
  std::string port = std::to_string(closedPort());
  // Secrets that the transport's own message repeats: the host and the port.
  Client client("http://127.0.0.1:" + port, "127.0.0.1", port);
  try {
    client.getJSON("/tool/info?token=x");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_TRUE(error.isNetwork());
    // A refused connection counts as transient, so it is worth another try.
    EXPECT_TRUE(shouldRetry(error));
    EXPECT_TRUE(
        error.text().starts_with("network error: GET http://[redacted]:[redacted]/tool/info: "))
        << error.text();
    EXPECT_EQ(error.text().find("127.0.0.1"), std::string::npos) << error.text();
    EXPECT_EQ(error.text().find(port), std::string::npos) << error.text();
    // The query is dropped from the URL altogether, not replaced by a marker, so its text must not
    // turn up anywhere.
    EXPECT_EQ(error.text().find("token=x"), std::string::npos) << error.text();
  }
}

TEST(ConnectionTest, GivesUpWaitingForReplyHeaders) {
  TestServer server([](const httplib::Request&, httplib::Response& response) {
    // Much longer than the 100 ms limit set below, so a slow machine cannot make the reply arrive
    // in time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    response.set_content(R"({"success":true})", "application/json");
  });
  // Uses the connection directly, without a Client, so the raw outcome can be checked before it is
  // turned into an error.
  Connection connection;
  connection.setHeaderTimeout(std::chrono::milliseconds(100));
  StringBody body("{}");
  Reply reply = connection.perform({"POST", server.url("/slow"), {}, &body});
  // perform() reports a failure in the reply instead of throwing.
  EXPECT_EQ(reply.failure, "timeout awaiting response headers");
  // The wait ended before any headers came, so the failure does not count as one that happened
  // while reading.
  EXPECT_FALSE(reply.failedWhileReading);
}

TEST(RequestCheckTest, RefusesBadURLsAndHeaderInjection) {
  struct Case {
    std::string url;
    std::string token;
    std::string want;
  };
  // The line break in the second token would end its header and start another one, so the value is
  // refused and the message names the header without repeating the value. In the first message the
  // brackets hold what redactURL gives for a URL it cannot parse.
  const Case cases[] = {
      {"not a url", "token", "invalid URL (invalid URL): Bad scheme"},
      {"http://127.0.0.1:1/x", "token\r\nX-Evil: 1", "invalid value for the X-Access-Token header"},
  };
  for (const Case& c : cases) {
    Client client("http://127.0.0.1:1", c.token, "secret");
    try {
      client.send("GET", c.url, nullptr, {});
      FAIL() << "no error for " << c.want;
    } catch (const Error& error) {
      // A usage error, not a network one: the check comes before any attempt to connect to port 1.
      EXPECT_TRUE(error.isUsage()) << error.text();
      EXPECT_EQ(error.text(), c.want);
    }
  }
}

TEST(ClientURLTest, JoinsPathsToTrimmedBases) {
  // The surrounding spaces, the newline and both trailing slashes are all trimmed, so a path that
  // starts with a slash joins with exactly one.
  Client client(" https://api.example.com/api/v1// \n", "t", "s");
  EXPECT_EQ(client.buildURL("/tool/media"), "https://api.example.com/api/v1/tool/media");
  EXPECT_EQ(client.buildURL("/tool/mint-keys/42"),
            "https://api.example.com/api/v1/tool/mint-keys/42");
  // A complete URL is returned unchanged, query included, and the base is not used.
  EXPECT_EQ(client.buildURL("https://up.example.com/x?y=1"), "https://up.example.com/x?y=1");
  // The test for a complete URL is case-sensitive, so an upper-case scheme is taken for a path and
  // appended to the base.
  EXPECT_EQ(client.buildURL("HTTPS://up.example.com/x"),
            "https://api.example.com/api/v1HTTPS://up.example.com/x");
  // Until an upload URL is set, file requests go to the ordinary base.
  EXPECT_EQ(client.filesURL("/tool/upload/files"),
            "https://api.example.com/api/v1/tool/upload/files");
  client.setUploadURL("https://up.example.com/api/v1/");
  EXPECT_EQ(client.filesURL("/tool/upload/files"),
            "https://up.example.com/api/v1/tool/upload/files");
  // Setting the upload URL changes filesURL alone; other requests keep the first base.
  EXPECT_EQ(client.buildURL("/tool/info"), "https://api.example.com/api/v1/tool/info");
}

TEST(RedactURLTest, DropsCredentialsAndQuery) {
  struct Case {
    std::string url;
    std::string want;
  };
  // Host, port, path and fragment survive, while the user part and the query go. The scheme comes
  // out in lower case, and no slash is added where the URL had no path. Text that does not parse
  // is replaced as a whole, since a secret inside it could not be located.
  const Case cases[] = {
      {"https://user:pw@api.example.com:8443/api/v1?key=s3cret#part",
       "https://api.example.com:8443/api/v1#part"},
      {"http://user@localhost:8080", "http://localhost:8080"},
      {"http://127.0.0.1:8080?token=1", "http://127.0.0.1:8080"},
      {"http://u@[::1]:9000/x", "http://[::1]:9000/x"},
      {"HTTPS://api.example.com/", "https://api.example.com/"},
      {"ftp://files.example.com/a", "ftp://files.example.com/a"},
      {"", ""},
      {"not a url", "(invalid URL)"},
      {"https://api.example.com/a b", "(invalid URL)"},
  };
  for (const Case& c : cases) EXPECT_EQ(redactURL(c.url), c.want) << c.url;
}

TEST(ScrubSecretsTest, ReplacesSecretsLongerThanThreeBytes) {
  struct Case {
    std::string text;
    std::vector<std::string> secrets;
    std::string want;
  };
  // The limit lies between three and four bytes: "abc" stays and "abcd" goes. Replacement moves on
  // past each match, so eight a's hold two secrets of four, not five overlapping ones.
  const Case cases[] = {
      {"key abcd and abcd", {"abcd"}, "key [redacted] and [redacted]"},
      {"key abc", {"abc"}, "key abc"},
      {"s3cret tok3n", {"s3cret", "tok3n"}, "[redacted] [redacted]"},
      {"nothing here", {"s3cret", ""}, "nothing here"},
      {"aaaaaaaa", {"aaaa"}, "[redacted][redacted]"},
  };
  for (const Case& c : cases) EXPECT_EQ(scrubSecrets(c.text, c.secrets), c.want) << c.text;
}

}  // namespace
}  // namespace gantrix::net
