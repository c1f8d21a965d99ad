// --dry-run: every local check runs and the key is confirmed with a read, but
// the store receives nothing else; the run says what it would have done and
// exits as a real run would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/addfiles_test_support.h"
#include "unit/image_fixtures.h"

namespace gantrix::e2e {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

// Runs gantrix commands with --dry-run appended against a devstore and judges them by exit code,
// printed text, the store's request log and the store's state. SetUp first writes valid input for
// the commands that read files, so a failing run points at the command and not at its input. One
// test sweeps the changing commands, one reads what addfiles reports, and one checks that errors
// keep their usual exit codes. The request log grows from run to run, so it has to be cleared
// before a command whose requests are to be judged.
constexpr const char* kClosing = "Dry run: nothing was created, uploaded, changed or deleted.\n";

class DryRunTest : public AddfilesTest {
 protected:
  // Local checks still run under --dry-run, so these files must be good enough to pass them; a row
  // of the sweep that names one of them expects exit code 0.
  void SetUp() override {
    dir.write("game.bin", "the game");
    writeManifest({"game.bin"});
    dir.write("build.yml",
              "version: v1\nspec: build\nasset:\n  title: Night Run\n  type: game\n"
              "  description: A racing game\n  version: 1.2.0\n  os: linux\n");
    dir.write("cover.png", fixtures::png(1920, 1080));
    dir.write("game.sym", "MODULE Linux x86_64 0123456789ABCDEF0 game\nFILE 0 src/game.c\n");
    dir.write("progress.yml", "spec: progress\nstats: []\n");
    dir.write("pack/a.lua", "return 1\n");
  }
  void seedBuild() { store.seed({{"builds", Json::array({existingBuild(kBuild)})}}); }
  // Every request since the last clear was a read.
  void expectOnlyReads(const std::string& what) {
    // An empty log would let the loop below pass without checking anything, so it is refused
    // first.
    Json requests = store.requests();
    EXPECT_FALSE(requests.empty()) << what << ": the key was not checked";
    for (const Json& request : requests)
      EXPECT_EQ(request["method"], "GET") << what << " sent " << request["path"];
  }
};

TEST_F(DryRunTest, ChangingCommandsSendOnlyReads) {
  const std::vector<std::vector<std::string>> commands = {
      {"addfiles", "--asset", "addfiles.yml", "--symbols", "game.sym"},
      {"build", "--asset", "build.yml"},
      {"symbols", "--build-id", kBuild, "game.sym"},
      {"media", "cover", "cover.png"},
      {"media", "add", "cover.png", "--position", "0"},
      {"media", "delete", "thumbnail"},
      {"progress", "apply", "--file", "progress.yml"},
      {"lobby", "publish", "--dir", "pack"},
      {"lobby", "set", "--enabled", "true"},
      {"items", "create", "--itemdef", "7", "--name", "Sword"},
      {"items", "give", "--itemdef", "7", "--request", "r-1", "--to", "ana@example.com"},
      {"mint-key", "create", "--name", "ci"},
      {"mint-key", "revoke", "--id", "mk-1"},
  };
  // Compared again after the sweep, which catches a change to the store whatever request caused
  // it.
  Json before = store.state();
  // Each row is copied because the flag is appended to it while the table stays const. A new row
  // needs at least two words, as the label reads args[0] and args[1].
  for (std::vector<std::string> args : commands) {
    std::string what = args[0] + " " + args[1];
    store.clearRequests();
    args.push_back("--dry-run");
    RunResult result = runGantrix(args, {.env = env(), .cwd = dir.path()});
    EXPECT_EQ(result.exitCode, 0) << what << "\n" << result.out << result.err;
    EXPECT_THAT(result.out, EndsWith(kClosing)) << what;
    expectOnlyReads(what);
  }
  EXPECT_EQ(store.state(), before);
}

TEST_F(DryRunTest, AddfilesSaysWhetherTheBuildWouldBeCreatedOrReused) {
  // Nothing is seeded yet, so the run has no build to find and must announce a new one. Seeding
  // afterwards turns the same command into the reuse case.
  RunResult fresh = addfiles({"--dry-run"});
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_THAT(fresh.out, HasSubstr("Would create a 1.2.0 build for linux/x86_64 (stable)\n"
                                   "Would upload "));
  seedBuild();
  RunResult reused = addfiles({"--dry-run", "--json"});
  ASSERT_EQ(reused.exitCode, 0) << reused.err;
  // With --json, standard output holds only the result object, so the "Would" lines are expected
  // on standard error instead.
  EXPECT_THAT(reused.err, HasSubstr("Would use the existing 1.2.0 build " + std::string(kBuild) +
                                    " for linux/x86_64 (stable)\nWould upload "));
  Json result = parseJSON(reused.out);
  EXPECT_EQ(result["dry_run"], true);
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["builds"][0]["build_id"], kBuild);
  // The archive was really packed: its checksum is in the result.
  EXPECT_EQ(result["builds"][0]["checksum"].get<std::string>().size(), 64u);
  // The seeded build still lists no files, so the packed archive never reached it.
  EXPECT_EQ(store.state()["builds"][0]["files"], Json::array());
}

TEST_F(DryRunTest, FailsAsARealRunWould) {
  struct Case {
    std::vector<std::string> args;
    Environment env;
    int exitCode;
  };
  Environment wrongKey = env();
  wrongKey["KORVANE_SECRET_KEY"] = "not-the-secret";
  // A rejected key gives 2 and a local failure gives 1. game.bin holds plain text, so it is
  // refused as a cover, and missing.yml is never written by SetUp.
  const Case cases[] = {
      {{"mint-key", "create", "--name", "ci"}, wrongKey, 2},
      {{"addfiles", "--asset", "addfiles.yml"}, wrongKey, 2},
      {{"media", "cover", "game.bin"}, env(), 1},
      {{"progress", "apply", "--file", "missing.yml"}, env(), 1},
  };
  for (Case c : cases) {
    c.args.push_back("--dry-run");
    RunResult result = runGantrix(c.args, {.env = c.env, .cwd = dir.path()});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << " " << c.args[1] << "\n" << result.err;
    // The closing line belongs to a dry run that succeeded; a failed one must not print it.
    EXPECT_THAT(result.out, testing::Not(HasSubstr(kClosing)));
  }
}

}  // namespace
}  // namespace gantrix::e2e
