// setfiles: the starter addfiles.yml byte for byte, platform defaults and
// aliases, the file list from a directory, and nothing written on refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory, shared by run(), which works in it, and written(), which reads
// from it.
struct SetfilesTest : testing::Test {
  TempDir dir;

  // The subcommand is put in front here, so tests pass options only. The program runs inside dir,
  // which is why relative arguments such as "out" or "a-file" name files the test has just written
  // there.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "setfiles");
    return runGantrix(args, {.cwd = dir.path()});
  }
  // Binary mode keeps line endings as they are on disk, which the byte for byte comparison needs.
  // A file that does not exist reads as an empty string.
  std::string written() const {
    std::ifstream in(dir.path() / "addfiles.yml", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
};

TEST_F(SetfilesTest, StarterFileWithoutOptions) {
  RunResult result = run({});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "Successfully generated addfiles.yml\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(written(),
            "version: v1\n"
            "spec: addfiles\n"
            "asset:\n"
            "    type: game\n"
            "    version: 0.0.1\n"
            "    channel: stable\n"
            "    os: windows\n"
            "    arch: x86_64\n"
            "    files: []\n");
}

// Input spellings differ from the stored ones on purpose: mac becomes macos, AMD64 becomes x86_64,
// Beta becomes beta and V4.3-RC1 becomes 4.3-rc1.
TEST_F(SetfilesTest, AliasesAndEveryOption) {
  // Created out of order to show that the list comes out sorted, with '.' before the letters. The
  // set also covers a hidden file, a nested one, and a name whose ": " forces quotes in YAML.
  for (const char* file : {"out/game.exe", "out/.hidden", "out/data/level: 1.pak", "out/yes"})
    dir.write(file, "x");
  RunResult result = run({"--os",
                          "mac",
                          "--arch",
                          "AMD64",
                          "--channel",
                          "Beta",
                          "--files",
                          "out",
                          "--type",
                          "tool",
                          "--version",
                          "2.0",
                          "--engine-version",
                          "V4.3-RC1",
                          "--symbols",
                          "syms/game.sym",
                          "--app",
                          "editor",
                          "--app-name",
                          "Level Editor"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Found 4 file(s) in directory\nSuccessfully generated addfiles.yml\n");
  // The version 2.0 must be quoted, or YAML would read it as a number; 0.0.1 in the starter file
  // has two dots and needs no quotes.
  const std::string head =
      "version: v1\n"
      "spec: addfiles\n"
      "asset:\n"
      "    type: tool\n"
      "    app:\n"
      "        id: editor\n"
      "        name: Level Editor\n"
      "    version: \"2.0\"\n"
      "    engine_version: 4.3-rc1\n"
      "    channel: beta\n"
      "    os: macos\n"
      "    arch: x86_64\n"
      "    symbols: syms/game.sym\n"
      "    files:\n";
  // The system's separator between directory and name.
  EXPECT_EQ(written(), head + nativePath("        - file: out/.hidden\n"
                                         "        - file: 'out/data/level: 1.pak'\n"
                                         "        - file: out/game.exe\n"
                                         "        - file: out/yes\n"));
}

TEST_F(SetfilesTest, RefusalsWriteNothing) {
  // Needed by the case that passes a plain file where a directory is expected.
  dir.write("a-file", "x");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--os", "freebsd"},
       "Error: os \"freebsd\" is not supported; use one of windows, macos, linux, android, ios, "
       "web, any\n"},
      {{"--arch", "ppc"},
       "Error: arch \"ppc\" is not supported; use one of x86_64, x86, arm64, arm32, arm, "
       "universal, wasm32, wasm\n"},
      {{"--channel", "-beta"},
       "Error: channel \"-beta\" is invalid; it must be 1-32 lowercase letters, digits, - or _ "
       "(stable, beta, ...)\n"},
      {{"--engine-version", "x"},
       "Error: engine_version \"x\" must look like 4.3, 4.3.1 or 4.3.0-beta.2\n"},
      {{"--files", "missing"},
       "Error: error scanning files directory: directory does not exist: No such file or "
       "directory\n"},
      {{"--files", "a-file"},
       "Error: error scanning files directory: path is not a directory: a-file\n"},
      {{"--app-name", "Demo"}, "Error: --app-name needs --app (or asset.app.id in the file)\n"},
  };
  // The cases share one directory and nothing is removed between them, so a file written by one
  // case also fails the cases after it. The option name in the message tells where it began.
  for (const Case& c : cases) {
    RunResult result = run(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.args[0];
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "addfiles.yml")) << c.args[0];
  }
}

}  // namespace
}  // namespace gantrix::e2e
