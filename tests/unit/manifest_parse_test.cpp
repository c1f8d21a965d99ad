// Reading manifest files: spec and version selection, the two-stage decoding
// of the asset, the required fields, and the messages of each refusal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/error.h"
#include "manifest/manifest_files.h"
#include "manifest/manifest_yaml.h"
#include "manifest/yaml_reader.h"
#include "unit/posix_only.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory, named by process id and test name, so tests running at the
// same time do not overwrite each other's manifest. The helpers share one manifest path and one
// warnings stream within a test, so a later call replaces the file but adds to the warnings.
class ManifestParseTest : public testing::Test {
 protected:
  ManifestParseTest()
      : dir_(fs::temp_directory_path() /
             ("manifest-parse-" + std::to_string(::getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::create_directories(dir_);
  }
  // Runs even when an ASSERT or FAIL has left the test body early, so the directory does not
  // outlive the test.
  ~ManifestParseTest() override { fs::remove_all(dir_); }

  // Every call in a test returns the same path and replaces what was there; a path taken earlier
  // stays valid but then leads to the newer text.
  std::string file(const std::string& text) {
    std::string path = (dir_ / "manifest.yml").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a reader opens the path. Binary mode keeps the line endings as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  ParsedConfig parse(const std::string& text) { return parseYAML(file(text), warnings_); }

  // The error parseYAML throws for the text, "" when it passes.
  std::string failure(const std::string& text) {
    try {
      // Only Error is turned into text; any other exception escapes and fails the test.
      parse(text);
    } catch (const Error& error) {
      return error.text();
    }
    return "";
  }

  // Collects over all parses of a test, so a test that compares it more than once has to empty it
  // in between.
  std::ostringstream warnings_;

 private:
  fs::path dir_;
};

const char kBuildHead[] = "version: v1\nspec: build\nasset:\n";
const char kFilesHead[] = "version: v1\nspec: addfiles\nasset:\n";
const char kMinimalBuild[] =
    "    title: T\n    type: game\n    description: D\n    version: 1.0.0\n";
// Unlike a build, addfiles has no default for channel or os; leaving either out is a refusal.
const char kMinimalFiles[] =
    "    type: game\n    version: 1.0.0\n    channel: stable\n    os: windows\n"
    "    arch: x86_64\n    files:\n        - file: a.exe\n";

TEST_F(ManifestParseTest, RefusalsNameWhatIsWrong) {
  // Checks run in order and the first failure wins: the spec, then the version, then the asset. So
  // a lone version line is refused for its spec, and a build without an asset for its title. The
  // prefix tells the stage, "parse YAML" for the top level and "parse build asset" or "parse files
  // asset" below it, while line numbers count from the top of the file in both.
  const std::pair<std::string, std::string> cases[] = {
      {"", "invalid spec:  (expected 'build' or 'addfiles')"},
      {"# only a comment\n", "invalid spec:  (expected 'build' or 'addfiles')"},
      {"version: v1\n", "invalid spec:  (expected 'build' or 'addfiles')"},
      {"version: v1\nspec: Build\n", "invalid spec: Build (expected 'build' or 'addfiles')"},
      {"version: v2\nspec: build\n",
       "unsupported version: v2 for spec 'build' (supported versions: v1)"},
      {"spec: build\n", "unsupported version:  for spec 'build' (supported versions: v1)"},
      {"version: V1\nspec: addfiles\n",
       "unsupported version: V1 for spec 'addfiles' (supported versions: v1)"},
      {"version: v1\nspec: build\n", "missing required field: asset.title"},
      {"version: v1\nspec: addfiles\n", "missing required field: asset.type"},
      {"- version: v1\n- spec: build\n",
       "failed to parse YAML: line 1: expected a mapping, found a list"},
      {"just text\n", "failed to parse YAML: line 1: expected a mapping, found a scalar"},
      {"version: v1\nspec:\n    - build\n",
       "failed to parse YAML: line 3: expected text, found a list"},
      {"version: v1\nspec: build\nspec: addfiles\n",
       "failed to parse YAML: line 3: key \"spec\" is already defined at line 2"},
      {std::string(kBuildHead) + "    - title: T\n",
       "failed to parse build asset: line 4: expected a mapping, found a list"},
      {std::string(kFilesHead) + "    just a text\n",
       "failed to parse files asset: line 4: expected a mapping, found a scalar"},
      {std::string(kBuildHead) + "    title:\n        text: T\n",
       "failed to parse build asset: line 5: expected text, found a mapping"},
      // The line the asset's round trip gives, where the list's first item stands.
      {std::string(kFilesHead) + "    type: [\n        game]\n",
       "failed to parse files asset: line 5: expected text, found a list"},
      {std::string(kBuildHead) + "    title: T\n    type: game\n    descripton: D\n",
       "missing required field: asset.description"},
      {std::string(kBuildHead) + "    title: T\n    type: game\n    description: D\n",
       "missing required field: asset.version"},
      {std::string(kFilesHead) + "    type: game\n    version: 1\n    channel: stable\n"
                                 "    os: linux\n    arch: x86_64\n    files: []\n",
       "missing required field: asset.files (must have at least one file)"},
      {std::string(kFilesHead) + "    type: game\n    version: 1\n    channel: stable\n"
                                 "    os: linux\n    arch: x86_64\n    files:\n"
                                 "        - bin/game\n",
       "failed to parse files asset: line 10: expected a mapping, found a scalar"},
      {std::string(kFilesHead) + "    type: game\n    version: 1\n    os: linux\n",
       "missing required field: asset.channel"},
      {std::string(kFilesHead) + "    type: game\n    version: 1\n    channel: x\n    arch: x\n",
       "missing required field: asset.os"},
  };
  // The case with descripton fails on the missing description, not on the odd key, because unknown
  // keys are only warned about.
  for (const auto& [text, want] : cases) EXPECT_EQ(failure(text), want) << text;
}

TEST_F(ManifestParseTest, MalformedYAMLNamesTheLine) {
  std::string message = failure("version: v1\nspec: [build\nasset: x\n");
  EXPECT_TRUE(message.starts_with("failed to parse YAML: line ")) << message;
}

TEST_F(ManifestParseTest, UnreadableFileNamesThePath) {
  SKIP_UNLESS_POSIX("the C library's messages");
  std::string missing = (fs::temp_directory_path() / "no-such-manifest.yml").string();
  try {
    // Calls parseYAML directly, since failure() would first write a file and returns only the
    // text, not whether the error counts as a usage error.
    parseYAML(missing, warnings_);
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), "failed to read " + missing + ": No such file or directory");
    EXPECT_TRUE(error.isUsage());
  }
}

TEST_F(ManifestParseTest, UnquotedNumbersArriveInCanonicalForm) {
  // An unquoted scalar that reads as a number gets that number's shortest text, so 4.10 arrives as
  // 4.1 and 0x10 as 16. Quotes keep the text as written, and 0.0.1 is not a number, so it passes
  // unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"1.0", "1"},     {"\"1.0\"", "1.0"}, {"0.0.1", "0.0.1"}, {"0.10", "0.1"},    {"4.10", "4.1"},
      {"'2.0'", "2.0"}, {"true", "true"},   {"0x10", "16"},     {"1.2.0", "1.2.0"},
  };
  for (auto [written, want] : cases) {
    std::string text = std::string(kBuildHead) +
                       "    title: T\n    type: game\n    description: D\n    version: " + written +
                       "\n";
    EXPECT_EQ(parse(text).buildAsset->version, want) << written;
  }
}

TEST_F(ManifestParseTest, ParsesAndNormalisesABuild) {
  std::string path = file(std::string(kBuildHead) + kMinimalBuild +
                          "    engine_version: V4.3\n    os: Win64\n"
                          "    platforms:\n        - os: OSX\n          channel: Beta\n"
                          "    app:\n        id: ' My-App '\n    extra: ignored\n");
  ParsedConfig parsed = parseYAML(path, warnings_);
  EXPECT_EQ(parsed.spec, "build");
  EXPECT_EQ(parsed.version, "v1");
  ASSERT_TRUE(parsed.buildAsset);
  // The spec decides which asset is filled; the other one stays empty, so callers must test before
  // dereferencing.
  EXPECT_FALSE(parsed.filesAsset);
  const BuildAsset& asset = *parsed.buildAsset;
  EXPECT_EQ(asset.engineVersion, "4.3");
  EXPECT_EQ(asset.os, "windows");
  EXPECT_EQ(asset.arch, "x86_64");
  // The top level falls back to stable although its platform names Beta: a platform's channel
  // applies to that entry alone. The platform's missing arch gets a default of its own.
  EXPECT_EQ(asset.channel, "stable");
  EXPECT_EQ(asset.platforms[0].os, "macos");
  EXPECT_EQ(asset.platforms[0].arch, "x86_64");
  EXPECT_EQ(asset.platforms[0].channel, "beta");
  // The id was written with spaces around it and capitals; both are gone here.
  EXPECT_EQ(appID(asset.app), "my-app");
  // The unknown key is read past, with a word.
  EXPECT_EQ(warnings_.str(), "Warning: " + path + ":15: unknown key \"extra\"\n");
}

TEST_F(ManifestParseTest, ParsesAndNormalisesAnAddfiles) {
  ParsedConfig parsed = parse(std::string(kFilesHead) + kMinimalFiles);
  ASSERT_TRUE(parsed.filesAsset);
  EXPECT_EQ(parsed.spec, "addfiles");
  EXPECT_EQ(parsed.filesAsset->files.size(), 1u);
  EXPECT_EQ(parsed.filesAsset->files[0].file, "a.exe");
}

TEST_F(ManifestParseTest, AssetTypeIsDeprecatedButFillsType) {
  const char kWarning[] = "Warning: asset.asset_type is deprecated; use asset.type.\n";
  ParsedConfig parsed = parse(std::string(kBuildHead) +
                              "    title: T\n    asset_type: game\n    description: D\n"
                              "    version: 1\n");
  // With no type given, asset_type supplies it, and the old field keeps its value as well.
  EXPECT_EQ(parsed.buildAsset->type, "game");
  EXPECT_EQ(parsed.buildAsset->assetType, "game");
  EXPECT_EQ(warnings_.str(), kWarning);

  // Without this the next comparison would see the first warning too.
  warnings_.str("");
  parsed = parse(std::string(kBuildHead) + kMinimalBuild + "    asset_type: tool\n");
  // When both are given, type wins and asset_type: tool is ignored, but the warning is still
  // written.
  EXPECT_EQ(parsed.buildAsset->type, "game");
  EXPECT_EQ(warnings_.str(), kWarning);

  warnings_.str("");
  // The missing title is found before the deprecated field is reported, so a refused manifest
  // leaves no warning. That also leaves the stream empty for the parse below.
  EXPECT_EQ(failure(std::string(kBuildHead) + "    asset_type: game\n"),
            "missing required field: asset.title");
  EXPECT_EQ(warnings_.str(), "");

  parsed = parse(std::string(kFilesHead) + kMinimalFiles + "    asset_type: tool\n");
  EXPECT_EQ(parsed.filesAsset->type, "game");
  EXPECT_EQ(warnings_.str(), kWarning);
}

TEST_F(ManifestParseTest, ValidationFailuresComeThrough) {
  // These values have the right shape and fail only on their content, so the message arrives
  // without a "failed to parse" prefix.
  EXPECT_EQ(failure(std::string(kFilesHead) +
                    "    type: game\n    version: 1\n    channel: stable\n    os: freebsd\n"
                    "    arch: x86_64\n    files:\n        - file: a\n"),
            "os \"freebsd\" is not supported; use one of windows, macos, linux, android, ios, "
            "web, any");
  EXPECT_EQ(failure(std::string(kBuildHead) + kMinimalBuild + "    video: ftp://host/x\n"),
            "video/demo_url must be an http or https URL of at most 255 characters");
}

TEST_F(ManifestParseTest, ReadAndWriteKeepTheAssetGeneric) {
  std::string path = file("version: 1.0\nspec: build\nasset:\n    title: 1.0\n    notes: [a]\n");
  // This reader checks neither version nor required fields: version 1.0 and an asset without a
  // type would both be refused by parseYAML.
  Config config = readYAMLFile(path);
  EXPECT_EQ(config.version, "1.0");
  EXPECT_EQ(config.spec, "build");
  EXPECT_EQ(config.asset.find("notes")->items.size(), 1u);
  writeYAMLFile(path, config);
  std::ifstream in(path);
  std::string written((std::istreambuf_iterator<char>(in)), {});
  // The top-level version was kept as text, so it is written in quotes to stay text when read
  // again. The title inside the asset was read as a number and comes back as 1.
  EXPECT_EQ(written,
            "version: \"1.0\"\nspec: build\nasset:\n    title: 1\n    notes:\n        - a\n");
}

TEST_F(ManifestParseTest, ReadAndWriteFailuresArePlainErrors) {
  SKIP_UNLESS_POSIX("the C library's messages");
  try {
    readYAMLFile((fs::temp_directory_path() / "no-such-manifest.yml").string());
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), "failed to read file: No such file or directory");
    // The same missing file is a usage error through parseYAML but a plain one here, and the
    // message leaves out the path.
    EXPECT_FALSE(error.isUsage());
  }
  try {
    readYAMLFile(file("a: [\n"));
    FAIL();
  } catch (const Error& error) {
    EXPECT_TRUE(error.text().starts_with("failed to parse YAML: line ")) << error.text();
  }
  try {
    // The parent directory does not exist, and writing does not create it.
    writeYAMLFile((fs::temp_directory_path() / "no-such-dir" / "x.yml").string(), {});
    FAIL();
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), "failed to write file: No such file or directory");
  }
}

TEST_F(ManifestParseTest, AliasesAreExpandedWithinBounds) {
  ParsedConfig parsed = parse(std::string(kBuildHead) +
                              "    title: &t Same\n    type: game\n    description: *t\n"
                              "    version: 1\n");
  EXPECT_EQ(parsed.buildAsset->description, "Same");

  // Each level doubles the last: a few lines that would expand to gigabytes.
  std::string bomb = "a: &a [\"" + std::string(1000, 'x') + "\"]\n";
  // The first round adds b: &b [*a, *a]. By z there are 25 doublings, 33554432 copies of the 1000
  // characters, about 33 GB, so the refusal has to come before the expansion is built.
  for (char level = 'b'; level <= 'z'; ++level)
    bomb += std::string(1, level) + ": &" + level + " [*" + char(level - 1) + ", *" +
            char(level - 1) + "]\n";
  // The text has no spec, so it would be refused in any case; looking for this message shows that
  // the bound stopped it first.
  std::string message = failure(bomb);
  EXPECT_TRUE(message.find("aliases expand to too much data") != std::string::npos) << message;
}

// A flow mapping `depth` levels deep, anchored as &d, then `aliases` copies
// of it under a key the asset does not name: short to write, long to indent.
std::string nestedAliases(int depth, int aliases) {
  // One brace here and one per level make depth + 1 to close: depth 1 gives {k: {v: ...}}.
  std::string nested = "{";
  for (int level = 0; level < depth; ++level) nested += "k: {";
  nested += "v: " + std::string(40, 'x') + std::string(depth + 1, '}');
  std::string text =
      std::string(kBuildHead) + kMinimalBuild + "    anchor: &d " + nested + "\n    extra:\n";
  for (int copy = 0; copy < aliases; ++copy) text += "        - *d\n";
  return text;
}

// `lines` lines of `perLine` small numbers each, for a flow list.
std::string numberLines(int perLine, int lines) {
  std::string line;
  // YAML allows a comma after the last item of a flow list, so the end needs no special case.
  for (int i = 0; i < perLine; ++i) line += "1,";
  std::string text;
  for (int i = 0; i < lines; ++i) text += line + "\n";
  return text;
}

// `depth` nested sequences, each anchored, around a flow list of `lines`
// lines of 32 small numbers.
std::string nestedAnchors(int depth, int lines) {
  std::string text = std::string(kBuildHead) + kMinimalBuild + "    anchor: &a0\n";
  std::string indent = "        ";
  // The anchors run from a0 to a(depth - 1), each sequence indented two spaces deeper than the one
  // around it. At depth 60, the 60 sequences, the two mappings above them and the mapping and list
  // inside make 64 levels, just within the nesting limit.
  for (int level = 1; level < depth; ++level, indent += "  ")
    text += indent + "- &a" + std::to_string(level) + "\n";
  // The closing bracket stands two spaces deeper than the dash, which keeps it inside the list
  // item.
  return text + indent + "- k: [\n" + numberLines(32, lines) + indent + "  ]\n";
}

// A flow list of small numbers under a key the asset does not name.
std::string tinyValues(int perLine, int lines) {
  // Each number costs two characters: 150000 on one line are 300000 characters, past the 256 KB
  // line limit, while 20000 lines of 32 stay short and reach the bound on decoded data with 640000
  // values.
  return std::string(kBuildHead) + kMinimalBuild + "    extra: [\n" + numberLines(perLine, lines) +
         "      ]\n";
}

TEST_F(ManifestParseTest, HostileNestingAndAliasesAreRefusedNamingTheFile) {
  const std::pair<std::string, std::string> cases[] = {
      {nestedAliases(490, 526), "collections nest more than 64 levels deep in "},
      {nestedAliases(100, 0), "collections nest more than 64 levels deep in "},
      // Within the nesting limit, but every copy is indented on each line.
      {nestedAliases(55, 3000), "aliases expand to too much data in "},
      // No alias at all: each of the nested anchors keeps a copy of all
      // inside it (values of some 10 MB, each anchor another 10 MB).
      {nestedAnchors(60, 3200), "anchors and aliases expand to too much data in "},
      // Tiny values, many of them: what the text decodes to is bounded too.
      {tinyValues(32, 20000), "the document decodes to too much data in "},
      // The parser keeps a whole line's tokens: one line may be only so long.
      {tinyValues(150000, 1), "the line is longer than 256.0 KB in "},
  };
  for (const auto& [text, want] : cases) {
    // Taken only for the path; failure() writes the same text to the same place, so the path in
    // its message must match this one.
    std::string path = file(text);
    std::string message = failure(text);
    EXPECT_TRUE(message.starts_with("failed to parse YAML: line ")) << message;
    EXPECT_NE(message.find(want + path), std::string::npos) << message;
  }
  // Aliases of a shallow value are as cheap as they look.
  EXPECT_EQ(failure(nestedAliases(3, 3000)), "");
}

}  // namespace
}  // namespace gantrix
