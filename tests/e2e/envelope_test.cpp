// How replies that are not a clean success reach the user, seen through `info`.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "e2e/support/harness.h"
#include "text/json.h"
#include "text/json_depth.h"

namespace gantrix::e2e {
namespace {

// The path as the store logs it. store.url() already ends in /api/v1, so a full URL is that plus
// /tool/info.
constexpr const char* kInfoPath = "/api/v1/tool/info";

// Each test plants a fault in the store, runs the binary, and checks the exit code, both streams
// and often the store's request log. A fault serves one request unless it sets times; times 0
// keeps it in force.
struct EnvelopeTest : testing::Test {
  Devstore store;
  RunResult info() {
    Environment env = store.env();
    env["GANTRIX_RETRY_SCALE"] = "0";  // a read that keeps failing is retried
    return runGantrix({"info"}, {.env = env});
  }
};

// An envelope of exactly `size` bytes: {"success":true,"data":{"pad":"xxx..."}}.
std::string paddedEnvelope(size_t size) {
  // The head is 31 bytes and the tail 3, so 34 bytes surround the padding.
  const std::string head = R"({"success":true,"data":{"pad":")";
  const std::string tail = R"("}})";
  // For 8388608 bytes this writes 8388574 x's. The size must be at least 34, because the
  // subtraction is unsigned and would wrap round below that.
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST_F(EnvelopeTest, RepliesThatAreNotASuccess) {
  struct Case {
    int status;
    std::string body;
    std::string err;
  };
  // A body that is not JSON is reported differently by status: 200 says so, 502 uses its standard
  // reason phrase, and 499, which has none, falls back to the number. The status outranks the
  // body, so 404 with "success":true is still an error. A "success" that is a string instead of a
  // boolean is treated like a reply that is not JSON.
  const Case cases[] = {
      {200, "OK", "Error: API error: the server answered with something other than JSON\n"},
      {502, "<html><body>bad gateway</body></html>", "Error: API error: Bad Gateway\n"},
      {499, "nope", "Error: API error: HTTP 499\n"},
      {200, R"({"success":false,"error":{"code":4039,"message":"no such build"}})",
       "Error: API error [4039]: no such build\n  hint: the build was not found for this deploy "
       "key's game.\n"},
      {404, R"({"success":true})", "Error: API error: HTTP 404\n"},
      {200, "{}", "Error: API error: HTTP 200\n"},
      {200, "null", "Error: API error: HTTP 200\n"},
      {200, R"({"success":"yes"})",
       "Error: API error: the server answered with something other than JSON\n"},
      {200, paddedEnvelope(8 * 1024 * 1024 + 1),
       "Error: API error: response is larger than 8 MB\n"},
  };
  for (const Case& c : cases) {
    // The previous case's fault has times 0 and would otherwise still be in force.
    store.clearFaults();
    store.addFault({{"path", kInfoPath}, {"status", c.status}, {"body", c.body}, {"times", 0}});
    RunResult result = info();
    // Forty characters identify the case without printing the 8 MB body on failure.
    EXPECT_EQ(result.exitCode, 2) << c.body.substr(0, 40);
    EXPECT_EQ(result.err, c.err);
    // Only a 5xx is worth retrying; its retry lines are all that is printed.
    std::string retries;
    // Of the cases only the 502 enters the loop; the others expect empty output. substr drops the
    // 7 characters of "Error: " and the final newline, hence size minus 8, leaving "API error: Bad
    // Gateway". The shift gives the delays 1, 2, 4 and 8 seconds, which are printed even though
    // the scale is 0.
    for (int n = 1; n <= 4 && c.status >= 500; ++n)
      retries += fmt::format("  GET {}/tool/info failed ({}); retrying in {}s ({}/4)\n",
                             store.url(), c.err.substr(7, c.err.size() - 8), 1 << (n - 1), n);
    EXPECT_EQ(result.out, retries);
  }
}

TEST_F(EnvelopeTest, SuccessShapes) {
  // Success is not tied to status 200, and an envelope without data is enough.
  store.addFault({{"path", kInfoPath}, {"status", 201}, {"body", R"({"success":true})"}});
  EXPECT_EQ(info().exitCode, 0);

  // The largest reply that is read: exactly 8 MiB, gzip-encoded on the wire.
  store.addFault({{"path", kInfoPath},
                  {"body", paddedEnvelope(8 * 1024 * 1024)},
                  {"gzip", true},
                  {"content_type", "application/json"}});
  RunResult result = runGantrix({"info", "--json"}, {.env = store.env()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Checks that the padding came through whole: 8388608 minus the 34 bytes around it.
  EXPECT_EQ(parseJSON(result.out)["info"]["pad"].get<std::string>().size(),
            8u * 1024 * 1024 - std::string(R"({"success":true,"data":{"pad":""}})").size());
}

// {"success":true,"data":{"deep":[[...]]}}: arrays `depth` deep inside the data.
std::string nestedEnvelope(size_t depth) {
  // Depth 2 gives "deep":[[]]. The envelope and its data object add two more levels around the
  // arrays.
  return R"({"success":true,"data":{"deep":)" + std::string(depth, '[') + std::string(depth, ']') +
         "}}";
}

TEST_F(EnvelopeTest, DeepRepliesAreRefusedAndOutputStaysSmall) {
  // The deepest reply that is read, written out indented.
  const size_t deepest = kMaxJSONDepth - 2;
  store.addFault({{"path", kInfoPath}, {"body", nestedEnvelope(deepest)}});
  RunResult shown = runGantrix({"info", "--json"}, {.env = store.env()});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  Json deep = parseJSON(shown.out)["info"]["deep"];
  // Steps inwards deepest - 1 times, so [[[]]] takes two steps to reach the empty array. The
  // explicit Json copies the child before the parent that holds it is replaced.
  for (size_t level = 1; level < deepest; ++level) deep = Json(deep.at(0));
  EXPECT_EQ(deep, Json::array());
  // Two spaces per level on each of 2 * depth lines.
  EXPECT_LT(shown.out.size(), 2 * deepest * (2 * deepest + 8));

  // One level more, and a megabyte of brackets whose indented text once took
  // a gigabyte: refused as the service's answer, in both output modes.
  for (size_t depth : {deepest + 1, size_t{500'000}}) {
    // This fault is used up by the first run, so it is planted again for the JSON run.
    store.addFault({{"path", kInfoPath}, {"body", nestedEnvelope(depth)}});
    RunResult human = info();
    EXPECT_EQ(human.exitCode, 2) << depth;
    EXPECT_EQ(human.err, "Error: API error: the reply nests too deeply\n");
    store.addFault({{"path", kInfoPath}, {"body", nestedEnvelope(depth)}});
    RunResult json = runGantrix({"info", "--json"}, {.env = store.env()});
    EXPECT_EQ(json.exitCode, 2) << depth;
    EXPECT_EQ(parseJSON(json.out)["error"], "API error: the reply nests too deeply") << json.out;
  }
}

TEST_F(EnvelopeTest, RedirectToAnotherHostDropsTheKey) {
  // One store answers under both names, so its log shows the request before the redirect and the
  // one after it.
  const std::string sameServerOtherName =
      "http://localhost:" + std::to_string(store.port()) + kInfoPath;
  store.addFault(
      {{"path", kInfoPath}, {"redirect", sameServerOtherName}, {"redirect_status", 307}});
  RunResult result = info();
  // The second request arrives without a key, so the store refuses it and the run ends as a
  // service error.
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err.rfind("Error: API error [4025]:", 0), 0u) << result.err;
  Json requests = store.requests();
  // The checks below index two entries, so the test must stop here if there are fewer.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["key"], "ok");
  EXPECT_EQ(requests[1]["key"], "missing");
  EXPECT_EQ(requests[1]["headers"]["host"], "localhost:" + std::to_string(store.port()));
}

TEST_F(EnvelopeTest, RedirectOnTheSameHostKeepsTheKey) {
  // The redirect serves one request, so the second one, to the same path, gets the normal answer.
  // The query moved=1 marks it in the log.
  store.addFault({{"path", kInfoPath},
                  {"redirect", store.url() + "/tool/info?moved=1"},
                  {"redirect_status", 302}});
  EXPECT_EQ(info().exitCode, 0);
  Json requests = store.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1]["query"], "moved=1");
  EXPECT_EQ(requests[1]["key"], "ok");
}

TEST_F(EnvelopeTest, EndlessRedirectsStopAfterTen) {
  store.addFault({{"path", kInfoPath}, {"redirect", store.url() + "/tool/info"}, {"times", 0}});
  RunResult result = info();
  // The loop counts as a transport failure, not as an answer from the service, hence 3 and not 2.
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_NE(result.err.find("stopped after 10 redirects"), std::string::npos) << result.err;
  // Ten requests, and no second attempt: the loop would only loop again.
  EXPECT_EQ(store.requests().size(), 10u);
  EXPECT_EQ(result.err.find("retrying"), std::string::npos) << result.err;
}

TEST_F(EnvelopeTest, RequestsCarryTheStandardHeaders) {
  ASSERT_EQ(info().exitCode, 0);
  Json request = store.requests().at(0);
  EXPECT_EQ(request["method"], "GET");
  EXPECT_EQ(request["path"], kInfoPath);
  // The version is spelled out here and in the manual page header that the gendocs test expects,
  // so a new version changes both.
  EXPECT_EQ(request["headers"]["user-agent"], "gantrix/0.1.9");
  EXPECT_EQ(request["headers"]["accept"], "application/json");
  // A GET sends no body, so there is no content type to declare.
  EXPECT_FALSE(request["headers"].contains("content-type"));
  EXPECT_EQ(request["key"], "ok");
}

}  // namespace
}  // namespace gantrix::e2e
