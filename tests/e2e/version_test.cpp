// What --version says the program is: the version and the commit of the
// checkout it was built from, in a line and in the JSON object a bug report
// wants; and how the build reads that commit (cmake/stamp_commit.cmake), in a
// checkout, a modified one and a source tree that is no checkout of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/version.h"
#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;

RunResult git(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"-C", dir.string()});
  Environment env = cleanEnvironment();
  for (const char* name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"}) env[name] = "Test";
  for (const char* name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"}) env[name] = "t@example.org";
  return runProgram("/usr/bin/git", args, {.env = env});
}

// The commit the build read, as the tests were built along with the program
// (that the build reads the right one is CommitStampTest's concern). Not
// git's HEAD now: a commit made since the build would fail the test.
std::string checkoutCommit() {
  return kCommit;
}

TEST(VersionTest, LineNamesTheCommit) {
  std::string commit = checkoutCommit();
  for (const char* flag : {"--version", "-v"}) {
    RunResult result = runGantrix({flag});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    if (commit.empty()) {
      EXPECT_EQ(result.out, "gantrix version 0.1.9\n");
    } else {
      EXPECT_TRUE(std::regex_match(
          result.out,
          std::regex("gantrix version 0\\.1\\.9 \\(" + commit.substr(0, 7) + "(, modified)?\\)\n")))
          << result.out;
    }
  }
}

TEST(VersionTest, JsonForBugReports) {
  RunResult result = runGantrix({"--version", "--json"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  Json version = parseJSON(result.out);
  std::string commit = checkoutCommit();
  EXPECT_EQ(version["commit"], commit.empty() ? Json(nullptr) : Json(commit));
  EXPECT_TRUE(version["modified"].is_boolean());
  EXPECT_EQ(version["ok"], true);
  EXPECT_EQ(version["platform"], testingWindowsBuild() ? "windows-x86_64" : "linux-x86_64");
  EXPECT_TRUE(std::regex_match(version["libcurl"].get<std::string>(), std::regex("\\d+\\.\\d+.*")))
      << version;
  EXPECT_FALSE(version["tls"].get<std::string>().empty()) << version;
  EXPECT_EQ(version["version"], "0.1.9");
  // The --version line says the same.
  std::string line = runGantrix({"--version"}).out;
  EXPECT_EQ(line.find("modified") != std::string::npos, version["modified"].get<bool>()) << line;
}

struct CommitStampTest : testing::Test {
  TempDir dir;

  // The generated source for the tree at `source`.
  std::string stamp(const fs::path& source) {
    fs::path output = dir.path() / "build_commit.cpp";
    RunResult result = runProgram(
        "/usr/bin/cmake", {"-DSOURCE_DIR=" + source.string(), "-DOUTPUT=" + output.string(), "-P",
                           std::string(GANTRIX_SOURCE_DIR) + "/cmake/stamp_commit.cmake"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::ifstream in(output);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  static std::string stamped(const std::string& commit, bool modified) {
    return "const char kCommit[] = \"" + commit +
           "\";\nconst bool kCommitModified = " + (modified ? "true" : "false") + ";\n";
  }
};

TEST_F(CommitStampTest, CheckoutModifiedCheckoutAndPlainTree) {
  fs::path repo = dir.path() / "repo";
  fs::create_directories(repo / "sub");
  dir.write("repo/CMakeLists.txt", "one\n");
  dir.write("repo/sub/CMakeLists.txt", "inner\n");
  ASSERT_EQ(git(repo, {"init", "-q"}).exitCode, 0);
  ASSERT_EQ(git(repo, {"add", "."}).exitCode, 0);
  ASSERT_EQ(git(repo, {"commit", "-q", "-m", "first"}).exitCode, 0);
  std::string head = git(repo, {"rev-parse", "HEAD"}).out.substr(0, 40);

  EXPECT_NE(stamp(repo).find(stamped(head, false)), std::string::npos);
  // A file git does not track is not a change to the sources.
  dir.write("repo/notes.txt", "scratch\n");
  EXPECT_NE(stamp(repo).find(stamped(head, false)), std::string::npos);
  dir.write("repo/CMakeLists.txt", "two\n");
  EXPECT_NE(stamp(repo).find(stamped(head, true)), std::string::npos);
  // Sources unpacked inside someone else's checkout are not that commit.
  EXPECT_NE(stamp(repo / "sub").find(stamped("", false)), std::string::npos);
  // Nor is a tree outside any checkout (a tarball).
  fs::create_directories(dir.path() / "tarball");
  EXPECT_NE(stamp(dir.path() / "tarball").find(stamped("", false)), std::string::npos);
}

}  // namespace
}  // namespace gantrix::e2e
