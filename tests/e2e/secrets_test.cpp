// The deploy key and the proxy's credentials never reach any output, however
// the store, the proxy or the user's typing conspire; and a plain-http
// request for this machine never goes through a proxy, so the key stays on it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/harness.h"
#include "e2e/support/hostile_server.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;
using testing::Not;
using namespace std::chrono_literals;

// Runs the arguments in human and in JSON mode; gives both runs.
std::vector<RunResult> bothModes(std::vector<std::string> args, const RunOptions& options) {
  std::vector<RunResult> runs = {runGantrix(args, options)};
  args.push_back("--json");
  runs.push_back(runGantrix(args, options));
  return runs;
}

// Every byte either run wrote, for grepping.
std::string everything(const std::vector<RunResult>& runs) {
  std::string all;
  for (const RunResult& run : runs) all += run.out + run.err;
  return all;
}

struct SecretsTest : testing::Test {
  Devstore store;
  Environment env(Environment extra = {}) const {
    Environment e = store.env();
    e["GANTRIX_RETRY_SCALE"] = "0";
    for (auto& [name, value] : extra) e[name] = value;
    return e;
  }
};

TEST_F(SecretsTest, ProxyPasswordIsNeverShown) {
  // A "#" in the password: libcurl cannot parse the URL and quotes it whole.
  const std::string password = "pa#ss-PROXY-SECRET";
  for (const char* variable : {"https_proxy", "HTTPS_PROXY", "all_proxy"}) {
    SCOPED_TRACE(variable);
    std::vector<RunResult> runs =
        bothModes({"info"}, {.env = env({{variable, "http://user:" + password + "@127.0.0.1:9"},
                                         {"KORVANE_API_URL", "https://store.invalid/api/v1"},
                                         {"KORVANE_UPLOAD_URL", "https://store.invalid/api/v1"}})});
    for (const RunResult& run : runs) EXPECT_EQ(run.exitCode, 3) << run.err << run.out;
    EXPECT_THAT(everything(runs), Not(HasSubstr("PROXY-SECRET")));
    EXPECT_THAT(everything(runs), Not(HasSubstr("user:pa")));
    EXPECT_THAT(runs[0].err, HasSubstr("[redacted]@127.0.0.1:9"));
  }
}

TEST_F(SecretsTest, LoopbackServiceIsNeverReachedThroughAProxy) {
  // A proxy that would answer everything with a gateway error.
  HostileServer proxy([](HostileServer::Peer& peer, const std::string&) {
    return peer.send(httpReply("HTTP/1.1 502 Bad Gateway", ""));
  });
  const std::string proxyURL = "http://127.0.0.1:" + std::to_string(proxy.port());
  struct Case {
    const char* name;
    std::string apiURL;
  };
  const Case cases[] = {
      {"127.0.0.1", store.url()},
      {"localhost", "http://localhost:" + std::to_string(store.port()) + "/api/v1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = runGantrix({"info"}, {.env = env({{"http_proxy", proxyURL},
                                                         {"HTTP_PROXY", proxyURL},
                                                         {"all_proxy", proxyURL},
                                                         {"KORVANE_API_URL", c.apiURL},
                                                         {"KORVANE_UPLOAD_URL", c.apiURL}})});
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  EXPECT_TRUE(proxy.requests().empty()) << proxy.requests().front();
}

TEST_F(SecretsTest, ServiceMessageRepeatingTheKeyIsScrubbed) {
  store.addFault({{"path", "/api/v1/tool/info"},
                  {"times", 0},
                  {"status", 401},
                  {"code", 4025},
                  {"message", "bad key " + store.accessToken() + " / " + store.secretKey()}});
  std::vector<RunResult> runs = bothModes({"info", "--verbose"}, {.env = env()});
  for (const RunResult& run : runs) EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(everything(runs), Not(HasSubstr(store.accessToken())));
  EXPECT_THAT(everything(runs), Not(HasSubstr(store.secretKey())));
  EXPECT_THAT(runs[0].err, HasSubstr("API error [4025]: bad key [redacted] / [redacted]"));
}

TEST_F(SecretsTest, ParseErrorsDoNotEchoASecret) {
  const std::string secret = "sec_TYPED_SECRET";
  const std::vector<std::vector<std::string>> cases = {
      {"info", "--secret-stdin=" + secret},
      {"info", "--secret-stdin", secret},
      {"--secret-stdin", secret, "info"},
      {"info", "--access", "tok_TYPED_SECRET", secret},
      {"info", "--secret", secret, "extra_TYPED_SECRET"},
      {"info", "--secret=" + secret, "--bogus=" + secret},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    std::vector<RunResult> runs = bothModes(args, {.env = env(), .stdinText = secret + "\n"});
    for (const RunResult& run : runs) EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
    EXPECT_THAT(everything(runs), Not(HasSubstr("TYPED_SECRET")));
  }
  // A command's name after the flag is no secret: the refusal still names it.
  RunResult typo = runGantrix({"--secret-stdin", "builds", "lsit_TYPED"}, {.env = env()});
  EXPECT_EQ(typo.exitCode, 1);
  EXPECT_THAT(typo.err, HasSubstr("for \"gantrix builds\""));
  // A word after --secret-stdin that fails in the handler is the user's path.
  RunResult result =
      runGantrix({"symbols", "--secret-stdin", "missing_TYPED.sym", "--build-id", kBuild},
                 {.env = env(), .stdinText = "x-secret\n"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("missing_TYPED.sym"));
}

TEST_F(SecretsTest, RunningProcessAllowsNoCoreDump) {
  SKIP_FOR_WINDOWS_BUILD("the limits read are those of the Linux process");
  HostileServer silent([](HostileServer::Peer& peer, const std::string&) {
    peer.holdSilent();
    return false;
  });
  pid_t pid = startGantrix({"info"},
                           {{"KORVANE_ACCESS_TOKEN", "tok_core"},
                            {"KORVANE_SECRET_KEY", "sec_core"},
                            {"KORVANE_API_URL", silent.url()},
                            {"KORVANE_UPLOAD_URL", silent.url()}},
                           ".");
  // Once it asked, it holds the secret and waits.
  for (auto end = std::chrono::steady_clock::now() + 30s;
       silent.requests().empty() && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(20ms);
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  std::stringstream text;
  text << limits.rdbuf();
  kill(pid, SIGKILL);
  reapChild(pid);
  ASSERT_FALSE(silent.requests().empty());
  EXPECT_TRUE(std::regex_search(text.str(), std::regex(R"(Max core file size +0 +0 )")))
      << text.str();
}

}  // namespace
}  // namespace gantrix::e2e
