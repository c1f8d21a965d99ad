// The order of every command that sends something: each local fault is
// reported as a usage error before the first request, and `build` sends no
// lookup of its own, so a store whose build listing fails still gets its builds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Ends with a newline inside the asset mapping, so a case can append further keys as lines
// indented by two spaces, such as "  symbols: big.sym\n".
constexpr const char* kBuildManifest =
    "version: v1\nspec: build\nasset:\n  title: Night Run\n  type: game\n"
    "  description: A racing game\n  version: 1.2.0\n  os: linux\n";

// extra goes in before the files key and must be whole lines, indented by two spaces and ending in
// a newline. File names are written unquoted, so they must be plain YAML text.
std::string filesManifest(const std::vector<std::string>& files, const std::string& extra = "") {
  std::string text =
      "version: v1\nspec: addfiles\nasset:\n  type: game\n  version: 1.2.0\n  os: linux\n"
      "  arch: x86_64\n  channel: stable\n" +
      extra + "  files:\n";
  for (const std::string& file : files) text += "    - file: " + file + "\n";
  return text;
}

class LocalChecksTest : public testing::Test {
 protected:
  // Lays out one file for each kind of fault, plus good ones to stand beside them, so that a case
  // fails for its own reason only.
  void SetUp() override {
    dir.write("game.bin", "the game");
    dir.write("good.sym", moduleFile("game"));
    dir.write("bad.sym", "FILE 0 game.c\n");
    // One byte over 512 MB, sparse: only its size is ever looked at.
    dir.write("big.sym", moduleFile("big"));
    // 512 << 20 is 536,870,912 bytes; one more is the smallest size over the limit. The file
    // starts with a good module header, so the size is its only fault.
    fs::resize_file(dir.path() / "big.sym", (uintmax_t{512} << 20) + 1);
    // These names differ only in case. Where the file system ignores case the second write
    // replaces the first file, but both names still open.
    dir.write("d/Readme.txt", "one");
    dir.write("d/README.TXT", "two");
    dir.write("a/x.txt", "x");
    // b must exist for "b/../a/x.txt" to resolve on POSIX systems; assets is the directory listed
    // as a file.
    fs::create_directories(dir.path() / "b");
    fs::create_directories(dir.path() / "assets");
    // The seeded build has the version, os, arch and channel that filesManifest() names, and the
    // id given to `symbols`, so those commands have a build to send to.
    store.seed({{"builds", Json::array({{{"build_id", kBuild},
                                         {"version", "1.2.0"},
                                         {"build_type", "game"},
                                         {"os", "linux"},
                                         {"arch", "x86_64"},
                                         {"channel", "stable"},
                                         {"symbols", 0},
                                         {"files", Json::array()}}})}});
    // The tests count requests, so the log starts empty after seeding.
    store.clearRequests();
  }

  // TMPDIR is apart from the working directory, which is full of test files; an archive left
  // behind would otherwise go unnoticed.
  RunResult run(const std::vector<std::string>& args) {
    Environment env = store.env();
    env["TMPDIR"] = tmp.path().string();
    env["GANTRIX_RETRY_SCALE"] = "0";
    return runGantrix(args, {.env = env, .cwd = dir.path()});
  }

  TempDir dir;
  TempDir tmp;
  Devstore store;
};

TEST_F(LocalChecksTest, EveryLocalFaultComesBeforeTheFirstRequest) {
  const std::string badHeader =
      "bad.sym is not a Breakpad symbol file (the first line must be MODULE <os> <arch> <id> "
      "<name>)";
  // The one extra byte disappears in rounding to a decimal, hence 512.0 MB reported as over 512
  // MB.
  const std::string tooLarge = "big.sym is 512.0 MB; a symbol file can be at most 512 MB";
  struct Case {
    const char* name;
    std::string manifest;  // written as the asset file; empty for `symbols`
    std::vector<std::string> args;
    std::string error;
  };
  // The manifest's name must stay at index 2: the loop below writes the manifest to args[2].
  const std::vector<std::string> build = {"build", "--asset", "build.yml"};
  const std::vector<std::string> addfiles = {"addfiles", "--asset", "addfiles.yml"};
  // Takes the base arguments by value, so build and addfiles stay unchanged for the other cases.
  auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // Several cases put a good item before the bad one, such as good.sym before gone.png or game.bin
  // before gone.bin. A command that checked and sent item by item would have sent the good one
  // before it met the fault.
  const Case cases[] = {
      {"build: bad .sym header", kBuildManifest, with(build, {"--symbols", "bad.sym"}), badHeader},
      {"build: symbol file over the limit", std::string(kBuildManifest) + "  symbols: big.sym\n",
       build, tooLarge},
      {"build: missing image", std::string(kBuildManifest) + "  media:\n    cover: missing.png\n",
       build, "cannot open image missing.png"},
      {"build: missing image after good symbols",
       std::string(kBuildManifest) + "  symbols: good.sym\n  images:\n    - gone.png\n", build,
       "cannot open image gone.png"},
      {"addfiles: bad .sym header", filesManifest({"game.bin"}, "  symbols: bad.sym\n"), addfiles,
       badHeader},
      {"addfiles: symbol file over the limit", filesManifest({"game.bin"}),
       with(addfiles, {"--symbols", "big.sym"}), tooLarge},
      {"addfiles: names equal but for case", filesManifest({"d/Readme.txt", "d/README.TXT"}),
       addfiles,
       "failed to create zip: d/Readme.txt and d/README.TXT would have the same name in the zip"},
      {"addfiles: one file by two paths", filesManifest({"a/x.txt", "b/../a/x.txt"}), addfiles,
       "failed to create zip: a/x.txt and b/../a/x.txt would have the same name in the zip"},
      {"addfiles: a directory in the list", filesManifest({"game.bin", "assets"}), addfiles,
       "failed to create zip: failed to create zip header for assets: is a directory"},
      {"addfiles: a missing file", filesManifest({"game.bin", "gone.bin"}), addfiles,
       "file does not exist: gone.bin"},
      {"symbols: bad .sym header", "", {"symbols", "--build-id", kBuild, "bad.sym"}, badHeader},
      {"symbols: symbol file over the limit",
       "",
       {"symbols", "--build-id", kBuild, "big.sym"},
       tooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The `symbols` cases have no manifest, and their args[2] is the build id, which must not
    // become a file.
    if (!c.manifest.empty()) dir.write(c.args[2], c.manifest);
    RunResult result = run(c.args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Error: " + c.error));
    EXPECT_TRUE(store.requests().empty()) << store.requests().dump();
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "an archive was left behind";
    // The checks above don't stop the loop, so without this a request sent by one case would fail
    // the later ones too.
    store.clearRequests();
  }
}

TEST_F(LocalChecksTest, BuildCreatesItsBuildsWhenTheListingFails) {
  // The rule matches GET alone, so only the listing fails and the uploads go through.
  store.addFault({{"method", "GET"}, {"path", "/api/v1/tool/builds"}, {"status", 503}});
  dir.write("build.yml", std::string(kBuildManifest) + "  symbols: good.sym\n");
  RunResult result = run({"build", "--asset", "build.yml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> paths;
  for (const Json& request : store.requests())
    paths.push_back(request["method"].get<std::string>() + " " +
                    request["path"].get<std::string>());
  // Compares the whole list, so a listing request anywhere, a repeated upload or symbols sent
  // before their build would fail.
  EXPECT_EQ(paths, (std::vector<std::string>{"POST /api/v1/tool/upload/build",
                                             "POST /api/v1/tool/upload/symbols"}));
  EXPECT_EQ(store.state()["builds"].size(), 2u);  // the seeded one and the new one
  // The dry run keeps its read: it is how it says whether the store has the build.
  store.clearFaults();
  // Drops the two uploads, so the count below covers the dry run only.
  store.clearRequests();
  result = run({"build", "--asset", "build.yml", "--dry-run"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("(the store already has build "));
  // Asserted before the log is indexed. A count of one also shows that the dry run uploaded
  // nothing.
  ASSERT_EQ(store.requests().size(), 1u);
  EXPECT_EQ(store.requests()[0]["path"], "/api/v1/tool/builds");
}

}  // namespace
}  // namespace gantrix::e2e
