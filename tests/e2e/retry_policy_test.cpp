// Which failures a run tries again: those a repeat can cure (an overloaded
// store, a dropped or refused connection), for reads and uploads alike; not
// those it would only meet again (a certificate that does not verify, plain
// http on an https port, a proxy setting that cannot be used, a redirect
// loop, a reply over the size limit), which fail at the first attempt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "e2e/support/harness.h"
#include "e2e/support/hostile_server.h"
#include "e2e/support/tls_front.h"
#include "unit/client_test_server.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;

constexpr const char* kInfoPath = "/api/v1/tool/info";
constexpr const char* kSymbolsPath = "/api/v1/tool/upload/symbols";

size_t retryLines(const RunResult& result) {
  size_t count = 0;
  for (const std::string* text : {&result.out, &result.err})
    for (size_t at = text->find("; retrying in "); at != std::string::npos;
         at = text->find("; retrying in ", at + 1))
      ++count;
  return count;
}

struct RetryPolicyTest : testing::Test {
  void SetUp() override {
    store.seed(storeWithEmptyBuild());
    dir.write("game.sym", moduleFile("game"));
  }

  TempDir dir;
  Devstore store;
  TlsFront front{store};
  // Answers every request with an error page one byte over the 8 MB limit;
  // its 502 alone would be worth a retry.
  HostileServer oversized{[](HostileServer::Peer& peer, const std::string&) {
    return peer.send(httpReply("HTTP/1.1 502 Bad Gateway", std::string((8 << 20) + 1, ' ')));
  }};
};

TEST_F(RetryPolicyTest, OnlyFailuresARepeatCanCureAreRetried) {
  const std::string port = std::to_string(store.port());
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(net::test_server::closedPort()) + "/api/v1";
  const std::vector<std::string> info = {"info"};
  const std::vector<std::string> symbols = {"symbols", "--build-id", kBuild, "game.sym"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Environment env;                 // over the store's
    std::optional<Json> fault;       // planted in the store
    std::function<size_t()> served;  // requests the server saw; empty when none can
    size_t seen;                     // what `served` should give
    bool retried;
    int exitCode;
    std::string failure;  // in the error
    // Schannel waits out plain http on an https port (a time-out, which is
    // retried) rather than naming the mismatch, and words its own reasons.
    bool onWindows = true;
    std::string windowsFailure = "";  // empty: `failure`
  };
  auto storeSaw = [this](const char* path) {
    return [this, path] { return store.requestsTo(path).size(); };
  };
  const Case cases[] = {
      {"overloaded store",
       info,
       {},
       Json{{"path", kInfoPath}, {"status", 503}, {"times", 0}},
       storeSaw(kInfoPath),
       5,
       true,
       2,
       "Service Unavailable"},
      {"dropped connection",
       info,
       {},
       Json{{"path", kInfoPath}, {"drop", true}, {"times", 0}},
       storeSaw(kInfoPath),
       5,
       true,
       3,
       "network error"},
      {"connection refused",
       info,
       {{"KORVANE_API_URL", closed}},
       std::nullopt,
       {},
       0,
       true,
       3,
       "network error"},
      {"upload to an overloaded store",
       symbols,
       {},
       Json{{"path", kSymbolsPath}, {"status", 503}, {"times", 0}},
       storeSaw(kSymbolsPath),
       5,
       true,
       2,
       "Service Unavailable"},
      {"redirect loop",
       info,
       {},
       Json{{"path", kInfoPath}, {"redirect", store.url() + "/tool/info"}, {"times", 0}},
       storeSaw(kInfoPath),
       10,
       false,
       3,
       "stopped after 10 redirects"},
      {"reply over 8 MB",
       info,
       {{"KORVANE_API_URL", oversized.url()}},
       std::nullopt,
       [this] { return oversized.requests().size(); },
       1,
       false,
       2,
       "response is larger than 8 MB"},
      {"plain http on an https port",
       info,
       {{"KORVANE_API_URL", "https://127.0.0.1:" + port + "/api/v1"}},
       std::nullopt,
       {},
       0,
       false,
       3,
       "wrong version number",
       false},
      {"upload over plain http on an https port",
       symbols,
       {{"KORVANE_UPLOAD_URL", "https://127.0.0.1:" + port + "/api/v1"}},
       std::nullopt,
       {},
       0,
       false,
       3,
       "wrong version number",
       false},
      {"certificate from another CA",
       info,
       {{"KORVANE_API_URL", front.url(ServerCertificate::otherCA)},
        {"KORVANE_CA_FILE", front.caFile().string()}},
       std::nullopt,
       {},
       0,
       false,
       3,
       "unable to get local issuer certificate",
       true,
       "CERT_TRUST_IS_PARTIAL_CHAIN"},
      // The proxy setting fails before any name is looked up or any
      // connection made, so the host below is never asked for.
      {"proxy URL that cannot be parsed",
       info,
       {{"KORVANE_API_URL", "https://api.example.invalid/api/v1"},
        {"https_proxy", "http://[proxy"}},
       std::nullopt,
       {},
       0,
       false,
       3,
       "Unsupported proxy syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool windows = testingWindowsBuild();
    if (windows && !c.onWindows) continue;
    store.clearFaults();
    store.clearRequests();
    if (c.fault) store.addFault(*c.fault);
    Environment env = store.env();
    env["GANTRIX_RETRY_SCALE"] = "0";
    for (const auto& [name, value] : c.env) env[name] = value;
    RunResult result = runGantrix(c.args, {.env = env, .cwd = dir.path()});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_THAT(result.err,
                HasSubstr(windows && !c.windowsFailure.empty() ? c.windowsFailure : c.failure));
    EXPECT_EQ(retryLines(result), c.retried ? 4u : 0u) << result.out << result.err;
    if (c.served) {
      EXPECT_EQ(c.served(), c.seen);
    }
  }
}

}  // namespace
}  // namespace gantrix::e2e
