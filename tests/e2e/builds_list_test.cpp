// builds list: options checked before the deploy key is read, the exact query
// the service receives, the human lines and the JSON object, and the
// emulator's filters and pages.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

// Runs `gantrix builds list` against the emulator and compares what it sends and prints, mostly
// character by character. Builds are put into the store with seed(), and replies the emulator
// would not give by itself are planted with addFault(). The tests go from the options, through the
// query, to the printed result; the later ones check the emulator's own filtering, partly with
// direct HTTP requests. This list of names appears both in the tool's refusal of an unknown os and
// in its hint for a refused filter.
const char kOSChoices[] = "windows, macos, linux, android, ios, web, any";

// Makes a record that serves as the seed and, in the JSON test, as the expected output too. The
// fixed values (x86_64, engine 4.3, two symbols) reappear in the expected lines, so changing one
// here means changing those texts.
Json build(const std::string& id, const std::string& version, const std::string& os,
           const std::string& channel, Json files = Json::array()) {
  return {{"build_id", id},         {"version", version},
          {"type", "game"},         {"os", os},
          {"arch", "x86_64"},       {"channel", channel},
          {"app_id", ""},           {"engine_version", "4.3"},
          {"title", "Build " + id}, {"created_at", "2026-01-02T03:04:05Z"},
          {"symbols", 2},           {"files", std::move(files)}};
}

struct BuildsListTest : testing::Test {
  Devstore store;

  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"builds", "list"});
    return runGantrix(args, {.env = store.env()});
  }
  // The query strings the service received, in order.
  std::vector<std::string> queries() {
    // Reading the log also checks that each request is a GET to the builds path.
    std::vector<std::string> seen;
    for (const Json& request : store.requests()) {
      EXPECT_EQ(request["method"], "GET");
      EXPECT_EQ(request["path"], "/api/v1/tool/builds");
      seen.push_back(request["query"].get<std::string>());
    }
    // Empties the log, so the next call returns only the queries sent after this one.
    store.clearRequests();
    return seen;
  }
};

TEST_F(BuildsListTest, QueryStrings) {
  // The wanted strings show the normalising: Win64 becomes windows, Beta becomes beta, aarch64
  // becomes arm64, and a blank os is dropped. Parameters come in alphabetical order, a space is
  // sent as + and "a&b=c" as a%26b%3Dc, so a value can't split into further parameters. 10000 and
  // 100 are the largest page and page size allowed.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "page=1&page_size=20"},
      {{"--os", "Win64", "--channel", "Beta"}, "channel=beta&os=windows&page=1&page_size=20"},
      {{"--version", "1.0 beta"}, "page=1&page_size=20&version=1.0+beta"},
      {{"--arch", "aarch64", "--page", "10000", "--page-size", "100"},
       "arch=arm64&page=10000&page_size=100"},
      {{"--page-size", "1", "--os", " ", "--version", "a&b=c"},
       "page=1&page_size=1&version=a%26b%3Dc"},
  };
  for (const auto& [args, want] : cases) {
    RunResult result = run(args);
    EXPECT_EQ(result.exitCode, 0) << want << "\n" << result.err;
    // Comparing with a list of one also shows that the run made a single request.
    EXPECT_EQ(queries(), std::vector<std::string>{want});
  }
}

TEST_F(BuildsListTest, OptionsAreCheckedBeforeTheDeployKey) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The numbers sit just outside the limits: 0 and 10001 for the page, 0 and 101 for the page
  // size, 33 characters for a version of at most 32. The last case breaks two rules at once and
  // expects the os message, which fixes the order of the checks.
  const Case cases[] = {
      {{"--os", "freebsd"}, std::string("os must be one of ") + kOSChoices},
      {{"--arch", "ppc"},
       "arch must be one of x86_64, x86, arm64, arm32, arm, universal, wasm32, wasm"},
      {{"--channel", "my beta"},
       "channel must be 1-32 lowercase letters, digits, - or _ (stable, beta, ...)"},
      {{"--version", std::string(33, 'v')}, "--version must be at most 32 characters"},
      {{"--page", "0"}, "--page must be 1-10000"},
      {{"--page", "-1"}, "--page must be 1-10000"},
      {{"--page", "10001"}, "--page must be 1-10000"},
      {{"--page-size", "0"}, "--page-size must be 1-100"},
      {{"--page-size", "101"}, "--page-size must be 1-100"},
      {{"--page", "0", "--os", "beos"}, std::string("os must be one of ") + kOSChoices},
  };
  // No deploy key at all: each refusal comes before it would be missed.
  Environment noKey = {{"KORVANE_API_URL", store.url()}};
  // Each case runs twice, first for the human message and then with --json, where the same text
  // must arrive on stdout without the "Error: " prefix.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"builds", "list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult human = runGantrix(args, {.env = noKey});
    EXPECT_EQ(human.exitCode, 1) << c.message;
    EXPECT_EQ(human.err, "Error: " + c.message + "\n");
    EXPECT_EQ(human.out, "");

    args.push_back("--json");
    RunResult json = runGantrix(args, {.env = noKey});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.out,
              writeJSON({{"error", c.message}, {"exit_code", 1}, {"ok", false}}, 2) + "\n");
  }
  // The environment does hold the emulator's address, so a request sent in spite of a refusal
  // would have been logged here.
  EXPECT_TRUE(store.requests().empty());

  // Valid options without a key fail on the key, still without a request.
  RunResult missingKey = runGantrix({"builds", "list"}, {.env = noKey});
  EXPECT_EQ(missingKey.exitCode, 1);
  EXPECT_NE(missingKey.err.find("KORVANE_ACCESS_TOKEN"), std::string::npos) << missingKey.err;
  EXPECT_TRUE(store.requests().empty());
}

TEST_F(BuildsListTest, HumanLines) {
  // Two files give two indented lines below the build, in the order they are stored.
  Json noEngine = build("b-2", "1.1.0", "linux", "beta",
                        {{{"filename", "linux.zip"}, {"checksum", "aa11"}},
                         {{"filename", "extra.zip"}, {"checksum", "bb22"}}});
  // Set to null rather than removed; the line must then show engine=<nil>.
  noEngine["engine_version"] = nullptr;
  // b-1 is seeded first and expected last, because the list runs from newest to oldest.
  store.seed({{"builds",
               {build("b-1", "1.0.0", "windows", "stable",
                      {{{"filename", "win.zip"}, {"checksum", "cc33"}}}),
                noEngine}}});
  RunResult result = run({});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "2 build(s), page 1\n"
            "b-2  1.1.0  linux/x86_64  channel=beta  engine=<nil>  symbols=2\n"
            "    linux.zip  aa11\n"
            "    extra.zip  bb22\n"
            "b-1  1.0.0  windows/x86_64  channel=stable  engine=4.3  symbols=2\n"
            "    win.zip  cc33\n");
}

TEST_F(BuildsListTest, OddRepliesPrintNil) {
  // The first entry is a number instead of an object, and the second has a file that is a string
  // and one without filename or checksum. Each still gets its line, with <nil> for every value
  // that can't be read, and the count includes both.
  store.seed({{"builds", {17, {{"build_id", "x"}, {"files", {"not an object", {{"size", 1}}}}}}}});
  RunResult result = run({});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "2 build(s), page 1\n"
            "x  <nil>  <nil>/<nil>  channel=<nil>  engine=<nil>  symbols=<nil>\n"
            "    <nil>  <nil>\n"
            "    <nil>  <nil>\n"
            "<nil>  <nil>  <nil>/<nil>  channel=<nil>  engine=<nil>  symbols=<nil>\n");

  // Here `builds` is a string, and total and page are missing. The heading shows <nil> for both
  // numbers, no build line follows, and the run still succeeds.
  store.addFault({{"path", "/api/v1/tool/builds"},
                  {"status", 200},
                  {"content_type", "application/json"},
                  {"body", R"({"success":true,"data":{"builds":"none"}})"}});
  RunResult missing = run({});
  EXPECT_EQ(missing.exitCode, 0);
  EXPECT_EQ(missing.out, "<nil> build(s), page <nil>\n");
}

TEST_F(BuildsListTest, EmptyListIsOneLine) {
  // The page in the heading is the one from the reply, as the <nil> heading for a reply without a
  // page shows; the emulator gives back the 3 it was asked for.
  RunResult result = run({"--page", "3"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "0 build(s), page 3\n");
}

TEST_F(BuildsListTest, JsonObjectRelaysTheReply) {
  store.seed({{"builds", {build("b-1", "1.0.0", "windows", "stable")}}});
  RunResult result = run({"--json", "--page-size", "5"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  Json want = {{"builds", {build("b-1", "1.0.0", "windows", "stable")}},
               {"ok", true},
               {"page", 1},
               {"page_size", 5},
               {"total", 1}};
  // The comparison is between texts, so indentation and member order count as well as the values.
  EXPECT_EQ(result.out, writeJSON(sortedKeys(want), 2) + "\n");

  // This reply carries only a total. The other members must appear as null instead of being left
  // out, and `ok` stays true.
  store.addFault({{"path", "/api/v1/tool/builds"},
                  {"status", 200},
                  {"content_type", "application/json"},
                  {"body", R"({"success":true,"data":{"total":0}})"}});
  RunResult partial = run({"--json"});
  EXPECT_EQ(partial.out, writeJSON({{"builds", nullptr},
                                    {"ok", true},
                                    {"page", nullptr},
                                    {"page_size", nullptr},
                                    {"total", 0}},
                                   2) +
                             "\n");
}

TEST_F(BuildsListTest, EmulatorFiltersAndPagesNewestFirst) {
  store.seed({{"builds",
               {build("w1", "1.0.0", "windows", "stable"), build("l1", "1.0.0", "linux", "stable"),
                build("l2", "1.1.0", "linux", "beta"), build("l3", "1.2.0", "linux", "stable")}}});
  // Three of the four builds match and two fit on a page, so the first page holds l3 and l2 and
  // the next one l1. The heading counts all matches, not the builds on the page.
  RunResult linux = run({"--os", "linux", "--page-size", "2"});
  EXPECT_EQ(linux.out,
            "3 build(s), page 1\n"
            "l3  1.2.0  linux/x86_64  channel=stable  engine=4.3  symbols=2\n"
            "l2  1.1.0  linux/x86_64  channel=beta  engine=4.3  symbols=2\n");
  RunResult second = run({"--os", "linux", "--page-size", "2", "--page", "2"});
  EXPECT_EQ(second.out,
            "3 build(s), page 2\n"
            "l1  1.0.0  linux/x86_64  channel=stable  engine=4.3  symbols=2\n");
  // Both filters must hold: l3 is stable but has version 1.2.0, so only l1 and w1 remain.
  RunResult combined = run({"--channel", "stable", "--version", "1.0.0"});
  EXPECT_EQ(combined.out,
            "2 build(s), page 1\n"
            "l1  1.0.0  linux/x86_64  channel=stable  engine=4.3  symbols=2\n"
            "w1  1.0.0  windows/x86_64  channel=stable  engine=4.3  symbols=2\n");
}

// What the lookup of the build commands relies on: `app` filters even when
// empty, and the emulator refuses what the store refuses.
TEST_F(BuildsListTest, EmulatorAppFilterAndRefusals) {
  Json appBuild = build("a1", "1.0.0", "linux", "stable");
  appBuild["app_id"] = "editor";
  // A stored record without any app_id has to count as a build without an app, just like one whose
  // app_id is empty.
  Json noAppMember = build("m1", "1.0.0", "linux", "stable");
  noAppMember.erase("app_id");
  store.seed({{"builds", {build("m0", "1.0.0", "linux", "stable"), appBuild, noAppMember}}});
  // The requests go straight to the emulator, because the tool refuses values such as os=beos
  // itself and would never send them.
  httplib::Client client("127.0.0.1", store.port());
  httplib::Headers key = {{"X-Access-Token", store.accessToken()},
                          {"X-Secret-Key", store.secretKey()}};
  // Joins the ids with a space after each, so one string comparison covers which builds came back,
  // how many and in what order.
  auto ids = [&](const std::string& query) {
    httplib::Result result = client.Get("/api/v1/tool/builds?" + query, key);
    std::string text;
    // A request without a reply has no body to read; the returned error text then fails the
    // comparison and names the cause.
    if (!result) return "error " + httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200) << result->body;
    Json reply = parseJSON(result->body);
    for (const Json& found : reply["data"]["builds"])
      text += found["build_id"].get<std::string>() + " ";
    return text;
  };
  // An empty `app` selects the builds without an app, leaving out a1, whereas the empty `os` two
  // lines below filters nothing and returns all three.
  EXPECT_EQ(ids("app=&os=linux&page_size=100"), "m1 m0 ");
  EXPECT_EQ(ids("app=editor&page_size=100"), "a1 ");
  EXPECT_EQ(ids("os="), "m1 a1 m0 ");

  // Each query breaks one rule; the version is 33 digits long, one more than the tool allows. All
  // of them must give the same status and error code.
  for (const char* bad : {"os=beos", "arch=ppc", "channel=A", "page=0", "page=x", "page_size=101",
                          "version=123456789012345678901234567890123"}) {
    httplib::Result result = client.Get(std::string("/api/v1/tool/builds?") + bad, key);
    ASSERT_TRUE(result) << bad;
    EXPECT_EQ(result->status, 400) << bad;
    EXPECT_EQ(parseJSON(result->body)["error"]["code"], 4166) << bad;
  }
}

TEST_F(BuildsListTest, ServiceRefusalExitsTwo) {
  // The run has no options, so the refusal can come only from the planted reply. It exits with 2,
  // where a filter refused locally exits with 1, and code 4166 adds the hint with the valid names.
  store.addFault({{"path", "/api/v1/tool/builds"},
                  {"status", 400},
                  {"code", 4166},
                  {"message", "invalid filter"}});
  RunResult result = run({});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err,
            "Error: API error [4166]: invalid filter\n  hint: a filter is invalid. os: " +
                std::string(kOSChoices) +
                "; arch: x86_64, x86, arm64, arm32, arm, universal, wasm32, wasm.\n");
}

}  // namespace
}  // namespace gantrix::e2e
