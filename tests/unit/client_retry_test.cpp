// Which requests the client tries again, over a real loopback server: reads
// and whole replacements on any transient failure, creations only when they
// cannot have reached the server; and a run that must change nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client_test_server.h"
#include "core/error.h"
#include "net/client.h"

namespace gantrix::net {
namespace {

using std::chrono::seconds;
using test_server::closedPort;
using test_server::TestServer;

// Answers each path's first request 503 with Retry-After: 7, then success.
struct BusyOnceTest : ::testing::Test {
  BusyOnceTest() {
    // The callback records each wait and returns at once, so the tests check the delays without
    // sitting through them.
    client.setRetry(progress, [this](seconds wait) { waits.push_back(wait); });
  }

  TestServer server{[this](const httplib::Request& request, httplib::Response& response) {
    // Counts by path alone, without the method. A path's first request finds 0 and gets the 503;
    // the next finds 1 and succeeds.
    if (seenPaths[request.path]++ == 0) {
      response.status = 503;
      response.set_header("Retry-After", "7");
      // The error has no `code`, so its text reads "API error: busy" with no number in brackets.
      response.set_content(R"({"success":false,"error":{"message":"busy"}})", "application/json");
      return;
    }
    response.set_content(R"({"success":true,"data":{"done":true}})", "application/json");
  }};
  // Requests received per full path, with the /api/v1 prefix included.
  std::map<std::string, int> seenPaths;
  std::ostringstream progress;
  std::vector<seconds> waits;
  Client client{server.url("/api/v1"), "token-0123", "secret-4567"};
};

TEST_F(BusyOnceTest, IdempotentRequestsRetryAndCreationsDoNot) {
  const Json body = {{"name", "x"}};
  struct Case {
    std::string method;
    bool retried;
  };
  // Repeating a GET, PUT or DELETE leaves the server in the same state. A POST answered with 503
  // did arrive, and sending it again might create a second item.
  const Case cases[] = {{"GET", true}, {"PUT", true}, {"DELETE", true}, {"POST", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // Each method gets its own path, because the server is busy only once per path.
    std::string path = "/tool/" + c.method;
    // The fixture is shared by all four rows, so what the previous row recorded has to be cleared.
    progress.str("");
    waits.clear();
    const Json* sent = c.method == "PUT" || c.method == "POST" ? &body : nullptr;
    if (c.retried) {
      EXPECT_EQ(client.sendJSON(c.method, path, sent), (Json{{"done", true}}));
      // The "(1/4)" is the first of at most four retries, and "server asked" marks a delay taken
      // from Retry-After.
      EXPECT_EQ(progress.str(), "  " + c.method + " " + server.url("/api/v1" + path) +
                                    " failed (API error: busy); retrying in 7s (server asked) "
                                    "(1/4)\n");
      // The 7 seconds replace the client's own first delay, which is 1 second when the server
      // names none.
      EXPECT_EQ(waits, std::vector<seconds>{seconds(7)});
      EXPECT_EQ(seenPaths["/api/v1" + path], 2);
    } else {
      try {
        client.sendJSON(c.method, path, sent);
        ADD_FAILURE() << "no error";
      } catch (const Error& error) {
        EXPECT_EQ(error.service().status, 503);
        // The delay the server asked for still reaches the caller, who can decide about trying
        // again.
        EXPECT_EQ(error.service().retryAfter, 7);
      }
      EXPECT_EQ(progress.str(), "");
      EXPECT_EQ(seenPaths["/api/v1" + path], 1);
    }
  }
}

TEST_F(BusyOnceTest, ReadOnlyClientRefusesWritesBeforeSendingThem) {
  client.setReadOnly();
  // Counting one earlier request makes the next one succeed, so the GET goes out exactly once.
  seenPaths["/api/v1/tool/info"] = 1;  // answered at once
  EXPECT_EQ(client.getJSON("/tool/info"), (Json{{"done", true}}));
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    try {
      client.sendJSON(method, "/tool/items", nullptr);
      ADD_FAILURE() << method << " was sent";
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), std::string("refusing to send ") + method + " " +
                                  server.url("/api/v1/tool/items") +
                                  " in a run that changes nothing");
    }
  }
  // Only the GET arrived. The refusals come from the client itself, before it sends anything.
  EXPECT_EQ(server.seen().size(), 1u);
}

TEST(ClientRetryTest, CreationThatNeverReachedTheServerIsRetried) {
  std::ostringstream progress;
  std::vector<seconds> waits;
  // Nothing listens on this port, so the connection is refused and no part of the POST can have
  // been acted on.
  Client client("http://127.0.0.1:" + std::to_string(closedPort()), "token-0123", "secret-4567");
  client.setRetry(progress, [&](seconds wait) { waits.push_back(wait); });
  try {
    client.postJSON("/tool/upload/build", {{"version", "1.0"}});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_TRUE(error.isNetwork()) << error.text();
  }
  // With no Retry-After the delay doubles from 1 second. After four waits the fifth attempt's
  // error is thrown.
  EXPECT_EQ(waits, (std::vector<seconds>{seconds(1), seconds(2), seconds(4), seconds(8)}));
}

}  // namespace
}  // namespace gantrix::net
