// The frame every command shares: help, argument rules, and how each
// kind of failure reaches the user in both output modes.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

// The store's environment is complete and valid, so a failing run can only be due to the arguments
// or to a fault the test planted.
struct FrameTest : testing::Test {
  Devstore store;
  RunResult run(std::vector<std::string> args) {
    Environment env = store.env();
    env["GANTRIX_RETRY_SCALE"] = "0";  // reads that keep failing are retried
    return runGantrix(args, {.env = env});
  }
};

TEST_F(FrameTest, RootAndGroupsAloneShowTheirHelp) {
  RunResult root = run({});
  EXPECT_EQ(root.exitCode, 0);
  EXPECT_NE(root.out.find("gantrix is the Korvane Games upload tool."), std::string::npos);
  EXPECT_NE(root.out.find("Usage:\n  gantrix [command]\n"), std::string::npos);
  EXPECT_EQ(root.err, "");

  RunResult media = run({"media"});
  EXPECT_EQ(media.exitCode, 0);
  EXPECT_EQ(media.out.rfind("Manage the store page images", 0), 0u);
  EXPECT_NE(media.out.find("Usage:\n  gantrix media [command]\n"), std::string::npos);
  // Asking through "help" or --help must give the same text, byte for byte, as naming the group
  // alone.
  EXPECT_EQ(run({"help", "media"}).out, media.out);
  EXPECT_EQ(run({"media", "--help"}).out, media.out);
  EXPECT_TRUE(store.requests().empty());
}

TEST_F(FrameTest, CommandLineRefusalsExitOneBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The message names the first word that does not fit and the command that was reached, so
  // "mint-key bogus x" complains about bogus only. A suggestion appears when a known name is
  // close: medai brings up media, while nosuch brings up nothing. In the fourth case --bogus stops
  // the reading before --json is seen, so the error is plain text.
  const Case cases[] = {
      {{"info", "extra"}, "Error: unknown command \"extra\" for \"gantrix info\"\n"},
      {{"media", "list", "x"}, "Error: unknown command \"x\" for \"gantrix media list\"\n"},
      {{"info", "--bogus"}, "Error: unknown flag: --bogus\n"},
      {{"--bogus", "--json", "info"}, "Error: unknown flag: --bogus\n"},
      {{"medai"},
       "Error: unknown command \"medai\" for \"gantrix\"\n\nDid you mean this?\n\tmedia\n\n"},
      // The root finds an unknown command before it reads any option.
      {{"--json", "nosuch"}, "Error: unknown command \"nosuch\" for \"gantrix\"\n"},
      // A misspelled subcommand must fail a CI step, not print help and pass.
      {{"media", "lsit"},
       "Error: unknown command \"lsit\" for \"gantrix media\"\n\nDid you mean this?\n\tlist\n\n"},
      {{"builds", "lst"},
       "Error: unknown command \"lst\" for \"gantrix builds\"\n\nDid you mean this?\n\tlist\n\n"},
      {{"mint-key", "bogus", "x"}, "Error: unknown command \"bogus\" for \"gantrix mint-key\"\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.args[0];
    EXPECT_EQ(result.err, c.err);
    // No help text may leak onto standard output along with the error.
    EXPECT_EQ(result.out, "");
  }
  // Holds for the whole table, since the runs share one store.
  EXPECT_TRUE(store.requests().empty());
}

TEST_F(FrameTest, RefusalAfterJsonWasReadIsAJsonObject) {
  // Here --json stands before the bad option and has been read when that one fails; with the two
  // swapped the error would be plain text.
  RunResult result = run({"info", "--json", "--bogus"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  // The members come in name order with two spaces of indent, and the message lacks the "Error: "
  // prefix of the human mode.
  EXPECT_EQ(
      result.out,
      "{\n  \"error\": \"unknown flag: --bogus\",\n  \"exit_code\": 1,\n  \"ok\": false\n}\n");
}

TEST_F(FrameTest, UnknownSubcommandWithJsonIsAJsonObject) {
  // Below a group, --json counts even after the misspelled word. At the root it does not, as the
  // --json nosuch case above shows.
  RunResult result = run({"mint-key", "lst", "--json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "");
  // The suggestion is part of the message, newlines included. It ends in one newline here and in
  // two in human mode, where the error line adds its own.
  EXPECT_EQ(
      result.out,
      "{\n  \"error\": \"unknown command \\\"lst\\\" for \\\"gantrix mint-key\\\"\\n\\nDid you "
      "mean this?\\n\\tlist\\n\",\n  \"exit_code\": 1,\n  \"ok\": false\n}\n");
  EXPECT_TRUE(store.requests().empty());
}

TEST_F(FrameTest, ServiceErrorWithHintInBothModes) {
  // Two uses, one for each run below. A 401 is not retried, so one run takes exactly one.
  store.addFault({{"path", "/api/v1/tool/info"},
                  {"status", 401},
                  {"code", 4025},
                  {"message", "deploy key rejected"},
                  {"times", 2}});
  const std::string hint =
      "the deploy key was rejected. Check KORVANE_ACCESS_TOKEN and KORVANE_SECRET_KEY, or issue "
      "a new key on the dashboard (this invalidates the old one).";

  RunResult human = run({"info"});
  EXPECT_EQ(human.exitCode, 2);
  EXPECT_EQ(human.out, "");
  EXPECT_EQ(human.err, "Error: API error [4025]: deploy key rejected\n  hint: " + hint + "\n");

  RunResult json = run({"info", "--json"});
  EXPECT_EQ(json.exitCode, 2);
  EXPECT_EQ(json.err, "");
  // The hint appears twice: inside the error text, as a person would see it, and as a member of
  // its own, so that a script need not cut it out.
  Json want = {
      {"code", 4025},   {"error", "API error [4025]: deploy key rejected\n  hint: " + hint},
      {"exit_code", 2}, {"hint", hint},
      {"ok", false},    {"status", 401}};
  EXPECT_EQ(json.out, writeJSON(want, 2) + "\n");
}

TEST_F(FrameTest, ServiceErrorWithoutCodeHasNoHint) {
  // A 500 is retried, so the fault has to outlast the attempts; with a single use a later attempt
  // would succeed.
  store.addFault({{"path", "/api/v1/tool/info"},
                  {"status", 500},
                  {"times", 0},
                  {"content_type", "application/json"},
                  {"body", R"({"success":false,"error":{"code":0,"message":""}})"}});
  RunResult json = run({"info", "--json"});
  EXPECT_EQ(json.exitCode, 2);
  // Code 0 is still reported as a member, but it brings no hint and no bracketed number in the
  // message. The empty message gives way to the HTTP status.
  Json want = {{"code", 0},
               {"error", "API error: HTTP 500"},
               {"exit_code", 2},
               {"ok", false},
               {"status", 500}};
  EXPECT_EQ(json.out, writeJSON(want, 2) + "\n");
}

TEST_F(FrameTest, NetworkFailureExitsThreeWithoutServiceMembers) {
  // Lasts through the retries of both runs, so neither can recover.
  store.addFault({{"path", "/api/v1/tool/media"}, {"drop", true}, {"times", 0}});
  RunResult human = run({"media", "list"});
  EXPECT_EQ(human.exitCode, 3);
  // Only the beginning is compared, because the text after the URL describes the network failure
  // and may vary.
  EXPECT_EQ(human.err.rfind("Error: network error: GET " + store.url() + "/tool/media: ", 0), 0u)
      << human.err;

  RunResult json = run({"media", "list", "--json"});
  EXPECT_EQ(json.exitCode, 3);
  // Standard error holds the four retry lines and nothing else.
  std::istringstream lines(json.err);
  int retries = 0;
  // Each line is checked and counted, so a stray line fails twice: by its own text and by the
  // total. In JSON mode these lines use standard error to keep standard output one object.
  for (std::string line; std::getline(lines, line); ++retries)
    EXPECT_EQ(line.rfind("  GET " + store.url() + "/tool/media failed (network error: ", 0), 0u)
        << line;
  EXPECT_EQ(retries, 4) << json.err;
  Json object = parseJSON(json.out);
  EXPECT_EQ(object["exit_code"], 3);
  // No reply arrived, so there is no service code or HTTP status to report, and no hint to derive
  // from one.
  EXPECT_FALSE(object.contains("code"));
  EXPECT_FALSE(object.contains("status"));
  EXPECT_FALSE(object.contains("hint"));
}

// Output that cannot be written (a closed descriptor, a full disk) is never
// a silent success: a message on standard error, and exit 1 unless the run
// failed with a code of its own.
TEST_F(FrameTest, UnwritableStandardOutputIsReported) {
  struct Case {
    const char* redirect;
    std::vector<std::string> args;
    int exitCode;
  };
  // ">&-" closes the descriptor before the program starts, while /dev/full opens normally and
  // fails on writing. In the last case the network failure comes first and its 3 must not be
  // overwritten by the 1 for the output.
  const Case cases[] = {
      {">&-", {"info"}, 1},
      {">/dev/full", {"info"}, 1},
      {">/dev/full", {"info", "--json"}, 1},
      {">/dev/full", {"info", "--url", "http://127.0.0.1:1/api/v1", "--json"}, 3},
  };
  Environment env = store.env();
  env["GANTRIX_RETRY_SCALE"] = "0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirect + testing::PrintToString(c.args));
    // With sh -c, the first argument after the script becomes $0 and the rest $@, so the binary
    // and its arguments need no quoting. exec replaces the shell, which makes the exit code the
    // program's own.
    std::vector<std::string> args = {"-c", std::string("exec \"$0\" \"$@\" ") + c.redirect,
                                     gantrixBinary()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult result = runProgram("/bin/sh", args, {.env = env});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // A search and not an equality, since the run that also fails on the network has more to say
    // on standard error.
    EXPECT_NE(result.err.find("Error: cannot write to standard output (closed or full)\n"),
              std::string::npos)
        << result.err;
  }
}

}  // namespace
}  // namespace gantrix::e2e
