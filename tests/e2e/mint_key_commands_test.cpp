// The `mint-key` commands against the emulator: a secret shown once, ids
// that stay one path segment, paging, and both output modes.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

// Drives the `mint-key` commands as gantrix runs against an emulated store and checks both ends:
// the text and exit code the run gives, and the request the store logged. Tests usually create a
// key first, then use its uid or secret in later runs, so the order of runs within a test matters.
// GoogleTest builds a new fixture for each test, so every test begins with its own store object.
struct MintKeyTest : testing::Test {
  Devstore store;

  RunResult run(std::vector<std::string> args) { return runGantrix(args, {.env = store.env()}); }
  // Reads the newest logged request, so call it before another run adds one. The check is needed
  // because back() has no element to give on an empty list.
  Json lastRequest() {
    Json requests = store.requests();
    return requests.empty() ? Json() : requests.back();
  }
  // Creates a key; gives the reply's data.
  Json create(const std::string& name) {
    // A failed run is reported with EXPECT because ASSERT macros return without a value and so
    // only compile in void functions. The output is therefore parsed even after a failure.
    RunResult result = run({"mint-key", "create", "--name", name, "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return parseJSON(result.out);
  }
};

TEST_F(MintKeyTest, TheSecretIsShownOnceAndNeverListed) {
  RunResult created = run({"mint-key", "create", "--name", "Forge server"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(lastRequest()["body"]["text"], R"({"name":"Forge server"})");
  std::smatch match;
  // regex_match has to consume the whole output, so an extra line fails the test as surely as a
  // missing one. It is an ASSERT because the captures below mean nothing without a match.
  ASSERT_TRUE(std::regex_match(
      created.out, match,
      std::regex("Created mint key ([0-9a-f-]{36}): Forge server \\(prefix ([A-Za-z0-9]{8})\\)\n"
                 "Secret: ([A-Za-z0-9]{128})\n"
                 "This secret will not be shown again: store it somewhere safe now.\n")))
      << created.out;
  // The captures are iterators into created.out; copying them to strings frees the later checks
  // from that buffer.
  const std::string uid = match[1], prefix = match[2], secret = match[3];
  EXPECT_EQ(secret.substr(0, 8), prefix);

  RunResult listed = run({"mint-key", "list"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // Columns are as wide as their longest cell plus two spaces: the uid has 36 characters, so "UID"
  // (3) is followed by 35 spaces to reach 38.
  EXPECT_EQ(listed.out, "UID" + std::string(35, ' ') + "NAME          PREFIX\n" + uid +
                            "  Forge server  " + prefix + "\n");
  // Searching the dump of the whole state finds the secret under whichever member it might be
  // kept.
  EXPECT_EQ(store.state().dump().find(secret), std::string::npos) << "the store kept the secret";
  EXPECT_NE(create("Second")["secret"], secret);
}

TEST_F(MintKeyTest, AnIdIsOnePathSegmentWhateverItHolds) {
  std::string uid = create("Old name")["uid"];
  RunResult renamed = run({"mint-key", "rename", "--id", uid, "--name", "New name"});
  EXPECT_EQ(renamed.exitCode, 0) << renamed.err;
  EXPECT_EQ(lastRequest()["method"], "PUT");
  EXPECT_EQ(lastRequest()["path"], "/api/v1/tool/mint-keys/" + uid);
  EXPECT_EQ(lastRequest()["body"]["text"], R"({"name":"New name"})");
  EXPECT_EQ(renamed.out, "Renamed mint key " + uid + " to New name\n");

  struct Case {
    const char* id;
    const char* path;
  };
  // An unescaped slash would add a segment and an unescaped "?" would start a query. ".." holds no
  // reserved character, yet its dots are escaped too, because URL handling may resolve a bare ".."
  // to the parent path.
  const Case cases[] = {
      {"../items", "/api/v1/tool/mint-keys/..%2Fitems"},
      {"..", "/api/v1/tool/mint-keys/%2E%2E"},
      {"x?cursor=1", "/api/v1/tool/mint-keys/x%3Fcursor%3D1"},
  };
  for (const Case& c : cases) {
    RunResult revoked = run({"mint-key", "revoke", "--id", c.id});
    EXPECT_EQ(lastRequest()["method"], "DELETE");
    EXPECT_EQ(lastRequest()["path"], c.path);
    EXPECT_EQ(lastRequest()["query"], "");
    // An error answered by the store exits with 2, while the empty id below, refused before
    // sending, exits with 1. The message quotes the id as typed, not its escaped form.
    EXPECT_EQ(revoked.exitCode, 2) << c.id;
    EXPECT_EQ(revoked.err, std::string("Error: API error [4040]: no mint key ") + c.id + "\n");
  }

  // Drops the requests logged so far, so the emptiness check below speaks only for the run with
  // the empty id.
  store.clearRequests();
  RunResult empty = run({"mint-key", "revoke", "--id", ""});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(empty.err, "Error: --id must not be empty\n");
  EXPECT_TRUE(store.requests().empty());

  RunResult revoked = run({"mint-key", "revoke", "--id", uid, "--json"});
  EXPECT_EQ(revoked.exitCode, 0) << revoked.err;
  EXPECT_EQ(revoked.out, "{\n  \"revoked\": true,\n  \"uid\": \"" + uid + "\"\n}\n");
  EXPECT_EQ(run({"mint-key", "list"}).out, "No mint keys\n");
}

TEST_F(MintKeyTest, ListPagesAndShowsMissingMembers) {
  // One key per page forces a second page. The space in "k 1" tests the quoting of the cursor, and
  // the second key lacks a name and has a number as its prefix.
  store.seed({{"page_size", 1},
              {"mint_keys", Json::parse(R"([{"uid": "k 1", "name": "CI", "prefix": "AbCd1234"},
                                            {"uid": "k2", "prefix": 7}])")}});
  RunResult first = run({"mint-key", "list"});
  EXPECT_EQ(first.out,
            "UID  NAME  PREFIX\n"
            "k 1  CI    AbCd1234\n"
            "Next page: gantrix mint-key list --cursor \"after k 1\"\n");
  RunResult second = run({"mint-key", "list", "--cursor", "after k 1"});
  EXPECT_EQ(lastRequest()["query"], "cursor=after+k+1");
  // Widths are worked out per page: "<nil>" widens NAME to five characters here, where the first
  // page needed four.
  EXPECT_EQ(second.out,
            "UID  NAME   PREFIX\n"
            "k2   <nil>  7\n");
}

TEST_F(MintKeyTest, JsonRelaysTheReplyAsItCame) {
  // The owner number is above 2^53 and odd, so a trip through a double would change it. The
  // reply's shape also differs from a list of mint keys, which shows that it is relayed without
  // being interpreted.
  Json reply = Json::parse(R"({"keys": [{"uid": "k", "owner": 76561198000000001}], "next": ""})");
  store.addFault({{"path", "/api/v1/tool/mint-keys"},
                  {"content_type", "application/json"},
                  {"body", writeJSON({{"success", true}, {"data", reply}})}});
  RunResult result = run({"mint-key", "list", "--json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, writeJSON(sortedKeys(reply), 2) + "\n");

  // A successful reply without a data member still gives valid JSON output, namely null.
  store.addFault({{"path", "/api/v1/tool/mint-keys"},
                  {"content_type", "application/json"},
                  {"body", R"({"success": true})"}});
  RunResult bare = run({"mint-key", "create", "--name", "x", "--json"});
  EXPECT_EQ(bare.out, "null\n");
}

}  // namespace
}  // namespace gantrix::e2e
