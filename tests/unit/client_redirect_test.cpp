// The redirect policy, over a real loopback server where it can be, as a
// table where a second server (TLS) would be needed.
#include <gtest/gtest.h>

#include <string>

#include "client_test_server.h"
#include "core/error.h"
#include "core/version.h"
#include "net/client.h"
#include "net/redirect.h"
#include "net/string_body.h"

namespace gantrix::net {
namespace {

using test_server::SeenRequest;
using test_server::TestServer;

// Redirects /from to whatever the test sets; /to answers with what it got.
struct RedirectTest : ::testing::Test {
  // The server's handler reads status and location when a request arrives, so a test sets them
  // before it sends. Both are declared before the server, so they exist before it starts and
  // outlive it.
  int status = 302;
  std::string location;
  TestServer server{[this](const httplib::Request& request, httplib::Response& response) {
    // "/loop" points at itself with a fixed 302, whatever the test has set, so following it can
    // end only through the client's own limit.
    if (request.path == "/from" || request.path == "/loop") {
      response.status = request.path == "/loop" ? 302 : status;
      response.set_header("Location", request.path == "/loop" ? "/loop" : location);
      return;
    }
    // Echoing the method and body lets a test see what the client sent after the redirect. They
    // are wrapped in the success and data envelope because the client hands back only the data
    // part.
    Json data = {{"method", request.method}, {"body", request.body}};
    response.set_content(writeJSON({{"success", true}, {"data", data}}), "application/json");
  }};
  Client client{server.url(""), "token-0123", "secret-4567"};

  // Adds an Authorization header of the caller's own, so the tests cover it along with the two key
  // headers the client sends.
  Json getWithAuthorization() {
    return client.send("GET", server.url("/from"), nullptr, {{"Authorization", "Bearer abcd"}});
  }
};

bool carriesKey(const SeenRequest& request) {
  return request.has("X-Access-Token") || request.has("X-Secret-Key") ||
         request.has("Authorization");
}

TEST_F(RedirectTest, AnotherHostGetsNoKeyHeaders) {
  // "localhost" reaches the same server under another host name. The second request is therefore
  // recorded too, while the policy has to treat it as a different host.
  location = server.url("/to", "localhost");
  getWithAuthorization();
  auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("X-Access-Token"), "token-0123");
  EXPECT_EQ(seen[0].header("X-Secret-Key"), "secret-4567");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer abcd");
  EXPECT_FALSE(carriesKey(seen[1]));
  // Headers that carry no key still go to the new host.
  EXPECT_EQ(seen[1].header("User-Agent"), std::string("gantrix/") + kVersion);
  EXPECT_EQ(seen[1].header("Accept"), "application/json");
}

TEST_F(RedirectTest, SameHostKeepsKeyHeaders) {
  // A relative target and two full addresses on the first host must be treated alike. Both
  // requests of each round are checked below, the one before the redirect and the one after it.
  for (std::string target :
       {std::string("/to"), server.url("/to"), server.url("/to", "127.0.0.1")}) {
    location = target;
    getWithAuthorization();
  }
  for (const SeenRequest& request : server.seen()) {
    EXPECT_EQ(request.header("X-Access-Token"), "token-0123") << request.path;
    EXPECT_EQ(request.header("X-Secret-Key"), "secret-4567") << request.path;
    EXPECT_EQ(request.header("Authorization"), "Bearer abcd") << request.path;
  }
}

TEST_F(RedirectTest, MethodAndBodyFollowTheStatus) {
  struct Case {
    int status;
    std::string method;
    std::string wantMethod;
    std::string wantBody;
  };
  // 307 and 308 repeat the method and body. 301, 302 and 303 turn the listed methods into a GET
  // without a body.
  const Case cases[] = {
      {307, "POST", "POST", R"({"k":"v"})"},
      {308, "PUT", "PUT", R"({"k":"v"})"},
      {301, "POST", "GET", ""},
      {302, "PUT", "GET", ""},
      {303, "POST", "GET", ""},
      {303, "DELETE", "GET", ""},
  };
  location = "/to";
  for (const Case& c : cases) {
    status = c.status;
    Json value = {{"k", "v"}};
    // The DELETE case passes no body at all, so its empty result comes from the request itself,
    // not from dropping one.
    Json data = client.sendJSON(c.method, "/from", c.method == "DELETE" ? nullptr : &value);
    EXPECT_EQ(data["method"], c.wantMethod) << c.status << " " << c.method;
    EXPECT_EQ(data["body"], c.wantBody) << c.status << " " << c.method;
    const SeenRequest last = server.seen().back();
    // Content-Type has to disappear together with the body; header() gives an empty text for a
    // header that was not sent.
    EXPECT_EQ(last.header("Content-Type"), c.wantBody.empty() ? "" : "application/json");
  }
}

TEST_F(RedirectTest, StopsAfterTenRequests) {
  try {
    client.getJSON("/loop");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_TRUE(error.isNetwork());
    // The error names the address first asked for.
    EXPECT_EQ(error.text(),
              "network error: GET " + server.url("/loop") + ": stopped after 10 redirects");
  }
  // The first request counts towards the limit: ten are sent in all, and the eleventh is refused
  // before it leaves.
  EXPECT_EQ(server.seen().size(), 10u);
}

TEST(RedirectPolicyTest, RefusesLongChainsAndLeavingHttps) {
  struct Case {
    int sent;
    std::string firstScheme;
    std::string nextScheme;
    std::optional<std::string> want;
  };
  // The first number is how many requests have been sent already, so 9 still allows one more and
  // 10 does not. From https, any other listed scheme is refused, while going from http up to https
  // is allowed. No value means the redirect may be followed.
  const Case cases[] = {
      {1, "https", "https", std::nullopt},
      {9, "http", "http", std::nullopt},
      {10, "https", "https", "stopped after 10 redirects"},
      {1, "https", "http", "refusing redirect from https to http"},
      {1, "https", "ftp", "refusing redirect from https to ftp"},
      {1, "http", "https", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refuseRedirect(c.sent, {c.firstScheme, "a"}, {c.nextScheme, "a"}), c.want)
        << c.sent << c.firstScheme << c.nextScheme;
  }
}

TEST(RedirectPolicyTest, KeyHeadersStayOnTheFirstHostOnly) {
  // The mixed upper and lower case checks that key headers are recognised whatever their spelling.
  const Headers original = {{"X-Access-Token", "t"},
                            {"x-secret-key", "s"},
                            {"AUTHORIZATION", "a"},
                            {"Accept", "application/json"},
                            {"Content-Type", "application/json"}};
  auto names = [](const Headers& headers) {
    std::string joined;
    for (const auto& header : headers) joined += header.first + ",";
    return joined;
  };
  const URLParts first{"https", "api.example.com"};
  EXPECT_EQ(names(redirectHeaders(original, first, {"https", "api.example.com"}, true)),
            "X-Access-Token,x-secret-key,AUTHORIZATION,Accept,Content-Type,");
  // The host name is the same, but the port differs, and that is enough to count as another host.
  EXPECT_EQ(names(redirectHeaders(original, first, {"https", "api.example.com", "8443"}, true)),
            "Accept,Content-Type,");
  // The last argument says whether the body is kept; with false, Content-Type is dropped along
  // with the key headers.
  EXPECT_EQ(names(redirectHeaders(original, first, {"https", "cdn.example.com"}, false)),
            "Accept,");
}

}  // namespace
}  // namespace gantrix::net
