// genbuild: the starter build.yml byte for byte, the gallery from a directory,
// and nothing written when a check fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;

// Runs `genbuild` in a temporary directory and compares the build.yml it writes byte for byte with
// this starter text, or with the starter plus what the options add. Options are normalised or
// refused before the file is written, so a failing run must leave no file at all. The text is the
// complete output for a run without options, and the gallery tests append to it because media
// comes after version.
const char kStarter[] =
    "version: v1\n"
    "spec: build\n"
    "asset:\n"
    "    title: Untitled Build\n"
    "    type: game\n"
    "    description: No description provided\n"
    "    version: 0.0.1\n";

// exists() is needed beside written(), which returns an empty string both for a missing file and
// for an empty one.
struct GenbuildTest : testing::Test {
  TempDir dir;

  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "genbuild");
    return runGantrix(args, {.cwd = dir.path()});
  }
  std::string written() const {
    std::ifstream in(dir.path() / "build.yml", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  bool exists() const { return fs::exists(dir.path() / "build.yml"); }
};

TEST_F(GenbuildTest, StarterFileWithoutOptions) {
  Devstore store;  // never asked: the command works offline
  // Passes the store's environment, which run() does not, so that a request made by mistake would
  // show up in the store's log.
  RunResult result = runGantrix({"genbuild"}, {.env = store.env(), .cwd = dir.path()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "Successfully generated build.yml\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(written(), kStarter);
  EXPECT_TRUE(store.requests().empty());
  // umask() can only be read by setting it, so it is set to 0 and put back at once. The mask
  // belongs to the whole process, and leaving it at 0 would affect files created later.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The file gets 0644 less the masked bits: a mask of 022 leaves 0644, and 077 leaves 0600.
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir.path() / "build.yml").permissions()), 0644 & ~mask);
}

TEST_F(GenbuildTest, VersionEngineVersionAndAppFromOptions) {
  // The app id is trimmed and lowercased, the app name only trimmed, and the engine version loses
  // its leading "v". Both versions are written in quotes because a bare 1.0 or 4.3 would read back
  // as a number; the starter's 0.0.1 has two dots and needs none.
  RunResult result = run({"--version", "1.0", "--engine-version", "v4.3", "--app", " My-App ",
                          "--app-name", " Demo Client "});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(written(),
            "version: v1\n"
            "spec: build\n"
            "asset:\n"
            "    title: Untitled Build\n"
            "    type: game\n"
            "    app:\n"
            "        id: my-app\n"
            "        name: Demo Client\n"
            "    description: No description provided\n"
            "    version: \"1.0\"\n"
            "    engine_version: \"4.3\"\n");

  // Neither trimmed nor checked for length here: the build run refuses it later.
  std::string longVersion(40, '9');
  EXPECT_EQ(run({"--version", longVersion}).exitCode, 0);
  // The search text includes the closing quote and the newline, so a shortened version would not
  // match.
  EXPECT_NE(written().find("    version: \"" + longVersion + "\"\n"), std::string::npos);
}

TEST_F(GenbuildTest, GalleryFromADirectoryInByteOrder) {
  // Files are chosen by extension, whatever its case, and not by content, as they all hold just
  // "x". notes.txt is left out and the subdirectory is searched, which gives three images. In byte
  // order "B" (66) sorts before "a" (97).
  for (const char* file : {"shots/a.png", "shots/B.JPG", "shots/notes.txt", "shots/s/c.webp"})
    dir.write(file, "x");
  RunResult result = run({"--images", "shots"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Found 3 image(s) in directory\nSuccessfully generated build.yml\n");
  // The system's separator between directory and name, written as it is.
  EXPECT_EQ(written(), std::string(kStarter) + nativePath("    media:\n"
                                                          "        gallery:\n"
                                                          "            - shots/B.JPG\n"
                                                          "            - shots/a.png\n"
                                                          "            - shots/s/c.webp\n"));
}

TEST_F(GenbuildTest, EmptyImageDirectoryGivesAnEmptyMediaRecord) {
  // Created directly because the directory has to exist and yet hold no file.
  fs::create_directory(dir.path() / "empty");
  RunResult result = run({"--images", "empty", "--json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Progress goes to standard error in JSON mode; nothing is emitted.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Found 0 image(s) in directory\nSuccessfully generated build.yml\n");
  // Giving --images is enough to add the media record, even when no image is found.
  EXPECT_EQ(written(), std::string(kStarter) + "    media: {}\n");
}

TEST_F(GenbuildTest, RefusalsWriteNothing) {
  // 21 files are one more than the gallery holds. Counting from 100 gives all the names the same
  // length.
  for (int i = 0; i < 21; ++i) dir.write("many/shot" + std::to_string(100 + i) + ".png", "x");
  dir.write("single.png", "x");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // A path that is a file and a path that is missing get different messages. "-app" consists of
  // allowed characters only, yet it is refused for its leading dash. A stray word is reported as
  // an unknown command.
  const Case cases[] = {
      {{"--images", "many"}, "Error: many has 21 images; the gallery holds at most 20\n"},
      {{"--images", "single.png"},
       "Error: error scanning images directory: path is not a directory: single.png\n"},
      {{"--images", "missing"},
       "Error: error scanning images directory: directory does not exist: No such file or "
       "directory\n"},
      {{"--engine-version", "4.3 beta"},
       "Error: engine_version \"4.3 beta\" must look like 4.3, 4.3.1 or 4.3.0-beta.2\n"},
      {{"--app-name", "Demo"}, "Error: --app-name needs --app (or asset.app.id in the file)\n"},
      {{"--app", "-app"},
       "Error: asset.app.id must be 1-32 lowercase letters, digits or dashes (got \"-app\")\n"},
      {{"extra"}, "Error: unknown command \"extra\" for \"gantrix genbuild\"\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.args[0];
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    // Nothing is cleaned up between cases, so a file written by one of them would also fail this
    // check in those after it.
    EXPECT_FALSE(exists()) << c.args[0];
  }
}

TEST_F(GenbuildTest, ReplacesAnExistingFile) {
  // The old file is longer than the starter text, so overwriting it without truncation would leave
  // a tail of old bytes and fail the comparison.
  dir.write("build.yml", "old contents that are much longer than the new file will be\n" +
                             std::string(500, '#'));
  EXPECT_EQ(run({}).exitCode, 0);
  EXPECT_EQ(written(), kStarter);
}

}  // namespace
}  // namespace gantrix::e2e
