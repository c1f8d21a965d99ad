// A store that misbehaves at the HTTP level: a run against it ends within
// its time limits, with the failure named, retried where the request is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/harness.h"
#include "e2e/support/hostile_server.h"
#include "e2e/support/temp_dir.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;
using testing::Not;
using Peer = HostileServer::Peer;
using namespace std::chrono_literals;

const std::string kOK = "HTTP/1.1 200 OK";

// A run of `gantrix info` against the server, with the stall limit at 1 s.
// The time-out fails the test: no misbehaviour may hold a run longer.
RunResult infoAgainst(const HostileServer& server) {
  return runGantrix({"info"}, {.env = {{"KORVANE_ACCESS_TOKEN", "tok_hostile"},
                                       {"KORVANE_SECRET_KEY", "sec_hostile"},
                                       {"KORVANE_API_URL", server.url()},
                                       {"KORVANE_UPLOAD_URL", server.url()},
                                       {"GANTRIX_RETRY_SCALE", "0.01"},
                                       {"GANTRIX_STALL_SECONDS", "1"}},
                               .timeout = 60s});
}

struct Misbehaviour {
  const char* name;
  HostileServer::Behaviour behaviour;
  const char* failure;  // in the error every attempt ends with
};

const Misbehaviour kMisbehaviours[] = {
    {"TrickledBody",
     [](Peer& peer, const std::string&) {
       return peer.send(kOK + "\r\nContent-Length: 100000\r\n\r\n") &&
              peer.sendPaced(std::string(100'000, ' '), 1, 200ms);
     },
     "Operation too slow"},
    {"SilentAfterAccept",
     [](Peer& peer, const std::string&) {
       peer.holdSilent();
       return false;
     },
     "Operation too slow"},
    {"HeadersAtFiveBytesASecond",
     [](Peer& peer, const std::string&) {
       return peer.sendPaced(kOK + "\r\nX-Slow: " + std::string(1000, 'a'), 1, 200ms);
     },
     "Operation too slow"},
    // The status line, then the connection closes inside the header block.
    {"CutHeaderBlock",
     [](Peer& peer, const std::string&) {
       peer.send(kOK + "\r\nContent-Type: application/json\r\n");
       return false;
     },
     "the connection closed before the reply's headers ended"},
    {"OversizedHeaderLine",
     [](Peer& peer, const std::string&) {
       peer.send(kOK + "\r\nX-Big: " + std::string(200'000, 'a') + "\r\n\r\n{}");
       return false;
     },
     "the reply has a header line longer than 100 KB"},
};

void PrintTo(const Misbehaviour& misbehaviour, std::ostream* out) {
  *out << misbehaviour.name;
}

class HostileNetworkTest : public testing::TestWithParam<Misbehaviour> {};

TEST_P(HostileNetworkTest, FailsAsARetriedNetworkErrorWithinTheLimits) {
  HostileServer server(GetParam().behaviour);
  RunResult result = infoAgainst(server);
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_THAT(result.err, testing::StartsWith("Error: network error: "));
  EXPECT_THAT(result.err, HasSubstr(GetParam().failure));
  EXPECT_THAT(result.err, Not(HasSubstr("Out of memory")));
  // Five attempts: the four retry lines, then the error.
  EXPECT_THAT(result.out, HasSubstr("retrying in 8s (4/4)")) << result.out;
  EXPECT_EQ(server.requests().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileNetworkTest, testing::ValuesIn(kMisbehaviours),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileReplyTest, ObjectWithManyKeysDecodesInTime) {
  // 400,000 members, 4.6 MB: under the 8 MB cap. Inserting each into the
  // ordered object with a lookup took minutes; the run's time-out is 60 s.
  std::string data;
  for (int i = 0; i < 400'000; ++i) data += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
  const std::string body = R"({"success":true,"data":{"name":"Many",)" + data + "}}";
  HostileServer server(
      [&body](Peer& peer, const std::string&) { return peer.send(httpReply(kOK, body)); });
  RunResult result = infoAgainst(server);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("Many"));
}

// A store may work on a body it received (a chunk checked, a file assembled)
// for longer than the stall limit: that wait has the reply time-out instead.
TEST(HostileReplyTest, StoreWorkingOnAReceivedBodyOutlastsTheStallLimit) {
  const std::string created =
      httpReply(kOK, R"({"success":true,"data":{"build_id":"b-1","app_id":"main"}})");
  HostileServer server([&created](Peer& peer, const std::string&) {
    return peer.pause(2500ms) && peer.send(created);
  });
  TempDir dir;
  dir.write("build.yml",
            "version: v1\nspec: build\nasset:\n  title: Night Run\n  type: game\n"
            "  description: A racing game\n  version: 1.2.0\n");
  RunResult result = runGantrix({"build", "--asset", "build.yml"},
                                {.env = {{"KORVANE_ACCESS_TOKEN", "tok_hostile"},
                                         {"KORVANE_SECRET_KEY", "sec_hostile"},
                                         {"KORVANE_API_URL", server.url()},
                                         {"KORVANE_UPLOAD_URL", server.url()},
                                         {"GANTRIX_RETRY_SCALE", "0.01"},
                                         {"GANTRIX_STALL_SECONDS", "1"}},
                                 .cwd = dir.path(),
                                 .timeout = 60s});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("b-1"));
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace gantrix::e2e
