// addchangelog: an entry appended to build.yml, the file rewritten from the
// typed record, the 100-entry limit, and refusals that leave the file alone.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

// Runs addchangelog on a build.yml in a temporary directory and compares the file's bytes
// afterwards, along with the exit code and messages. No emulator is started, since the command is
// tested on the local file alone. The run helper puts the command's name in front, so tests pass
// flags only. The reading helper opens the file in binary, so line endings count, and it follows a
// symbolic link. It gives an empty string when there is no file, which the refusal cases rely on.
struct AddchangelogTest : testing::Test {
  TempDir dir;

  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "addchangelog");
    return runGantrix(args, {.cwd = dir.path()});
  }
  std::string written() const {
    std::ifstream in(dir.path() / "build.yml", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
};

TEST_F(AddchangelogTest, AppendsAndRewritesFromTheRecord) {
  // Each odd line has its counterpart in the expected text below: the comment and the unknown keys
  // vanish, spec and version swap places, and 1.0 is read as a number and comes back as "1".
  dir.write("build.yml",
            "# my build\n"
            "spec: build\n"
            "version: v1\n"
            "extra_top: dropped\n"
            "asset:\n"
            "  notes: dropped too\n"
            "  version: 1.0   # unquoted: a number\n"
            "  title: \"yes\"\n"
            "  description: >\n"
            "    folded\n"
            "    text\n"
            "  changelog:\n"
            "    - {title: First, description: \"it's: done\"}\n");
  // The outer spaces of the title and the final newline of the description are there to be
  // trimmed; the newline inside the description must survive.
  RunResult result =
      run({"--title", "  Fixed saves ", "--description", "Saves no longer\ncorrupt on exit.\n"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Successfully added changelog entry to build.yml\n");
  EXPECT_EQ(result.err, "");
  // Keys in the record's order, unknown keys and comments gone, the number in
  // canonical form; required fields are not checked here.
  EXPECT_EQ(written(),
            "version: v1\n"
            "spec: build\n"
            "asset:\n"
            "    title: \"yes\"\n"
            "    type: \"\"\n"
            "    description: |\n"
            "        folded text\n"
            "    version: \"1\"\n"
            "    changelog:\n"
            "        - title: First\n"
            "          description: 'it''s: done'\n"
            "        - title: Fixed saves\n"
            "          description: |-\n"
            "              Saves no longer\n"
            "              corrupt on exit.\n");
}

TEST_F(AddchangelogTest, TheHundredthEntryIsTheLast) {
  std::string file = "version: v1\nspec: build\nasset:\n    title: T\n    changelog:\n";
  // With 99 entries in the file, the first run adds number 100 and succeeds; the second would make
  // 101 and is refused.
  for (int i = 0; i < 99; ++i) file += "        - title: t\n          description: d\n";
  dir.write("build.yml", file);
  EXPECT_EQ(run({"--title", "T100", "--description", "D100"}).exitCode, 0);
  std::string full = written();
  EXPECT_TRUE(full.ends_with("        - title: T100\n          description: D100\n")) << full;

  RunResult refused = run({"--title", "T101", "--description", "D101"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "Error: build.yml already has 100 changelog entries (the limit)\n");
  EXPECT_EQ(written(), full);
}

TEST_F(AddchangelogTest, RefusalsLeaveTheFileAlone) {
  struct Case {
    std::string file;  // "" for no build.yml
    std::vector<std::string> args;
    std::string err;
  };
  // A valid entry, so that in the cases using it the refusal can only come from the file.
  const std::vector<std::string> entry = {"--title", "T", "--description", "D"};
  const Case cases[] = {
      {"", entry,
       "Error: error reading build.yml: failed to read file: No such file or directory\n"},
      {"version: v1\nspec: addfiles\nasset: {}\n", entry,
       "Error: build.yml has spec \"addfiles\", expected build\n"},
      {"version: v1\nasset: {}\n", entry, "Error: build.yml has spec \"\", expected build\n"},
      {"version: v1\nspec: build\nasset: [\n", entry,
       "Error: error reading build.yml: failed to parse YAML: line 4: end of sequence flow not "
       "found\n"},
      {"version: v1\nspec: build\nasset:\n    - title: T\n", entry,
       "Error: failed to parse build asset: line 4: expected a mapping, found a list\n"},
      {"version: v1\nspec: build\nasset:\n    changelog:\n        - just text\n", entry,
       "Error: failed to parse build asset: line 5: expected a mapping, found a scalar\n"},
      {"version: v1\nspec: build\nasset: {}\n",
       {"--title", "   ", "--description", "D"},
       "Error: --title and --description are required\n"},
      {"version: v1\nspec: build\nasset: {}\n",
       {"--title", "T"},
       "Error: required flag(s) \"description\" not set\n"},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    // Clearing the previous case's file lets the case without a build.yml really start without
    // one. Removing a file that isn't there is no error.
    std::filesystem::remove(dir.path() / "build.yml", ignored);
    if (!c.file.empty()) dir.write("build.yml", c.file);
    RunResult result = run(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.file;
    EXPECT_EQ(result.err, c.err) << c.file;
    EXPECT_EQ(result.out, "");
    // For the case without a file both sides are empty, so this also shows that no content was
    // written.
    EXPECT_EQ(written(), c.file);
  }
}

// The file is replaced in one step: a write that fails (here the file-size
// limit a full disk would set, hit half way) leaves the old file whole and
// nothing beside it; a write that succeeds keeps the file's mode and a link
// to it.
TEST_F(AddchangelogTest, TheFileIsReplacedWholeOrNotAtAll) {
  SKIP_FOR_WINDOWS_BUILD("a file-size limit and POSIX modes and links");
  // The 2000-character description puts the rewritten file well past the size limit, so the write
  // fails part of the way through.
  std::string old =
      "version: v1\nspec: build\nasset:\n    title: T\n    description: " + std::string(2000, 'd') +
      "\n";
  dir.write("build.yml", old);
  // Writes stop at 512 bytes with EFBIG, the signal ignored, as on a full disk.
  RunResult full =
      runProgram("/bin/sh",
                 {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"", gantrixBinary(),
                  "addchangelog", "--title", "T", "--description", "D"},
                 {.cwd = dir.path()});
  EXPECT_EQ(full.exitCode, 1) << full.out << full.err;
  EXPECT_EQ(full.err, "Error: error writing build.yml: failed to write file: File too large\n");
  EXPECT_EQ(written(), old);
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    return names;
  };
  // A temporary file left over from the failed write would show up here as a second name.
  EXPECT_EQ(entries(), std::vector<std::string>{"build.yml"});

  std::filesystem::rename(dir.path() / "build.yml", dir.path() / "real.yml");
  // The link's target is relative, so it resolves within the test's directory. The earlier failure
  // left the content intact, and the next run starts from it.
  std::filesystem::create_symlink("real.yml", dir.path() / "build.yml");
  // Owner-only access differs from the mode a new file usually gets, so a replacement that didn't
  // copy the mode would be noticed.
  std::filesystem::permissions(dir.path() / "real.yml", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
  RunResult done = run({"--title", "T", "--description", "D"});
  EXPECT_EQ(done.exitCode, 0) << done.err;
  // is_symlink looks at the link itself: renaming a new file over build.yml would have turned it
  // into a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "build.yml"));
  EXPECT_TRUE(
      written().ends_with("    changelog:\n        - title: T\n          description: D\n"));
  EXPECT_EQ(std::filesystem::status(dir.path() / "real.yml").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Just the link and its target. Directory order is unspecified, so the names are counted, not
  // compared as a list.
  EXPECT_EQ(entries().size(), 2u);
}

}  // namespace
}  // namespace gantrix::e2e
