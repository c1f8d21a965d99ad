// How replies become data or service errors, over a real loopback server.
#include <gtest/gtest.h>

#include <string>

#include "client_test_server.h"
#include "core/error.h"
#include "net/client.h"
#include "net/service_error.h"
#include "text/json_depth.h"

namespace gantrix::net {
namespace {

using test_server::TestServer;

// One reply, sent back as it stands. The body need not be valid JSON, so malformed replies go
// through the same path as good ones.
struct Canned {
  int status;
  std::string body;
};

// Answers every request with whatever the test put in `next`.
struct ReplyTest : ::testing::Test {
  // Declared before `server`, whose handler reads it. Members are destroyed in reverse order, so
  // the server has stopped and its thread is joined before this string goes.
  Canned next;
  TestServer server{[this](const httplib::Request&, httplib::Response& response) {
    response.status = next.status;
    response.set_content(next.body, "application/json");
  }};
  // Needs the port that `server` bound in its constructor, so it has to be declared after it.
  Client client{server.url("/api/v1"), "token-0123", "secret-4567"};

  // Stores the reply before sending the request, and the call blocks until the answer is in, so
  // the handler never reads `next` while it is being changed.
  Json get(const Canned& canned) {
    next = canned;
    return client.getJSON("/tool/info");
  }
};

TEST_F(ReplyTest, FailedRepliesBecomeServiceErrors) {
  struct Case {
    Canned reply;
    std::string text;
    int64_t code;
    bool retryable;
  };
  // The two depth rows sit one level past the limit. In the 200 row the envelope, `data` and
  // kMaxJSONDepth - 1 arrays make kMaxJSONDepth + 1 levels. The 503 row opens that many braces and
  // closes none, yet depth is reported rather than bad JSON. A `code` of the wrong type makes the
  // whole reply unreadable: a 200 then says it is not JSON, while a 500 falls back to its status
  // text.
  const Case cases[] = {
      {{200, "OK"}, "API error: the server answered with something other than JSON", 0, false},
      {{204, ""}, "API error: the server answered with something other than JSON", 0, false},
      {{302, "<p>moved</p>"},
       "API error: the server answered with something other than JSON",
       0,
       false},
      {{502, "<html>bad gateway</html>"}, "API error: Bad Gateway", 0, true},
      {{499, "nope"}, "API error: HTTP 499", 0, false},
      {{500, R"({"success":false,"error":{"code":"4039"}})"},
       "API error: Internal Server Error",
       0,
       true},
      {{200, R"({"success":"yes"})"},
       "API error: the server answered with something other than JSON",
       0,
       false},
      {{200, R"({"success":true,"data":[1]})"},
       "API error: the server answered with something other than JSON",
       0,
       false},
      {{200, R"({"success":true,"error":{"code":4.5}})"},
       "API error: the server answered with something other than JSON",
       0,
       false},
      {{200, "[]"}, "API error: the server answered with something other than JSON", 0, false},
      {{200, R"({"success":false,"error":{"code":4039,"message":"no such build"}})"},
       "API error [4039]: no such build\n  hint: the build was not found for this deploy key's "
       "game.",
       4039,
       false},
      {{429, R"({"success":false,"error":{"code":4290,"message":"slow down"}})"},
       "API error [4290]: slow down\n  hint: rate limited; wait a while and try again.",
       4290,
       true},
      {{404, R"({"success":true})"}, "API error: HTTP 404", 0, false},
      {{200, "{}"}, "API error: HTTP 200", 0, false},
      {{200, "null"}, "API error: HTTP 200", 0, false},
      {{500, R"({"success":false,"error":null,"other":[1,2]})"}, "API error: HTTP 500", 0, true},
      // Said as it is whatever the status: walking such a value is what is refused.
      {{200, R"({"success":true,"data":{"a":)" + std::string(kMaxJSONDepth - 1, '[') +
                 std::string(kMaxJSONDepth - 1, ']') + "}}"},
       "API error: the reply nests too deeply",
       0,
       false},
      {{503, std::string(kMaxJSONDepth + 1, '{')},
       "API error: the reply nests too deeply",
       0,
       true},
  };
  for (const Case& c : cases) {
    try {
      get(c.reply);
      // ADD_FAILURE notes the problem and lets the remaining rows run, where FAIL would leave the
      // test.
      ADD_FAILURE() << "no error for " << c.reply.status << " " << c.reply.body;
    } catch (const Error& error) {
      EXPECT_TRUE(error.isService()) << error.text();
      EXPECT_EQ(error.text(), c.text) << c.reply.body;
      // The HTTP status is kept even when the body could not be read, because the retry decision
      // below depends on it.
      EXPECT_EQ(error.service().status, c.reply.status) << c.reply.body;
      EXPECT_EQ(error.service().code, c.code) << c.reply.body;
      // In this table the 5xx rows and the 429 are retryable and the others are not, whatever the
      // body holds: the 503 that nests too deeply still is.
      EXPECT_EQ(shouldRetry(error), c.retryable) << c.reply.body;
    }
  }
}

TEST_F(ReplyTest, SuccessGivesTheDataWithSortedKeys) {
  // Any 2xx with `success` true will do here, not just 200. Keys are sorted at both levels, not
  // only at the top.
  EXPECT_EQ(writeJSON(get({201, R"({"success":true,"data":{"b":1,"a":{"d":2,"c":3}}})"})),
            R"({"a":{"c":3,"d":2},"b":1})");
  // A success without `data` gives null instead of an error, and unknown envelope fields are
  // skipped.
  EXPECT_TRUE(get({200, R"({"success":true,"extra":"ignored"})"}).is_null());
  // Data as deep as a reply may nest arrives whole.
  Json deep = get({200, R"({"success":true,"data":{"a":)" + std::string(kMaxJSONDepth - 2, '[') +
                            std::string(kMaxJSONDepth - 2, ']') + "}}"});
  // The text is `{"a":` and `}`, 6 characters, plus one opening and one closing bracket for each
  // of the kMaxJSONDepth - 2 arrays.
  EXPECT_EQ(writeJSON(deep).size(), 6 + 2 * (kMaxJSONDepth - 2));
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so this fails if ids ever pass
  // through floating point.
  EXPECT_EQ(int64Of(member(get({200, R"({"success":true,"data":{"id":9007199254740993}})"}), "id")),
            9007199254740993);
}

// The details sit inside `error` in the reply, not in the envelope's own `data`, and have to stay
// readable by the code that catches the error.
TEST_F(ReplyTest, ErrorDataTravelsWithTheServiceError) {
  try {
    get({409,
         R"({"success":false,"error":{"code":4044,"message":"m","data":{"current_size":5}}})"});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.service().message, "m");
    EXPECT_EQ(int64Of(member(error.service().data(), "current_size")), 5);
  }
}

TEST_F(ReplyTest, BodyIsLimitedToEightMebibytes) {
  const std::string prefix = R"({"success":true,"data":{"pad":")", suffix = R"("}})";
  const size_t limit = 8 * 1024 * 1024;
  // The pad fills whatever the envelope leaves: the prefix is 31 bytes and the suffix 3, so
  // 8388608 - 34 = 8388574 bytes of x.
  std::string body = prefix + std::string(limit - prefix.size() - suffix.size(), 'x') + suffix;
  ASSERT_EQ(body.size(), limit);
  EXPECT_EQ(member(get({200, body}), "pad").get_ref<const std::string&>().size(),
            limit - prefix.size() - suffix.size());

  // The extra byte goes inside the pad string, so the body is still valid JSON and its size, now
  // 8388609, is the only reason to refuse it.
  body.insert(prefix.size(), "x");
  try {
    get({200, body});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_TRUE(error.isService());
    EXPECT_EQ(error.text(), "API error: response is larger than 8 MB");
    // The status line came before the oversized body, so the error still carries the 200.
    EXPECT_EQ(error.service().status, 200);
  }
  // The connection cut short by the limit does not hurt the next request.
  EXPECT_TRUE(get({200, R"({"success":true})"}).is_null());
}

}  // namespace
}  // namespace gantrix::net
