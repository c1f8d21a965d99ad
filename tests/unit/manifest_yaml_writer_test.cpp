// Our YAML writer: the exact layout of the manifests, and texts that come back
// unchanged through our reader whatever characters they hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manifest/manifest_yaml.h"
#include "manifest/yaml_error.h"
#include "manifest/yaml_reader.h"
#include "manifest/yaml_writer.h"

namespace gantrix {
namespace {

// Texts likely to change or break when written plain: words and numbers that read as another kind,
// YAML indicators, spaces and breaks at the edges, control and non-ASCII characters, with a few
// harmless neighbours such as v1. Two tests below run over the list. One of them also uses each
// text as a key beside title and list, so a new entry must be neither of those. The entries are C
// strings, so a NUL inside one would cut it short.
const char* const kAwkwardTexts[] = {
    "yes",
    "No",
    "on",
    "1.0",
    "0.10",
    "1e3",
    "0x1F",
    "~",
    "null",
    "true",
    "",
    "-x",
    "- x",
    "-",
    "a: b",
    "a:b",
    "key:",
    "#",
    "a #b",
    " lead",
    "trail ",
    " both ",
    "\ttab",
    "tab\t",
    "in\tside",
    "two\nlines",
    "trailing\n",
    "two trailing\n\n",
    "\nleading break",
    " space then\nbreak",
    "a\n\n\nb",
    "line with trailing space \nnext",
    "a\n  \nb",
    "\n",
    "\n\n",
    "'single'",
    "\"double\"",
    "it's",
    "back\\slash",
    "\\n",
    "C:\\Games\\x.exe",
    "ünïcödé ✓ 😀",
    "\xC2\xA0nbsp",
    "nel\xC2\x85",
    "ls\xE2\x80\xA8",
    "bom\xEF\xBB\xBF",
    "cr\r\nlf",
    "\x01\x1B\x7F",
    "@at",
    "%pct",
    "*star",
    "&amp",
    "!bang",
    "|pipe",
    ">gt",
    "[x]",
    "{x}",
    "?q",
    ":c",
    "`bt",
    "---",
    "...",
    ",c",
    "<<",
    "=",
    "0.0.1",
    "v1",
};

YAMLValue roundTrip(const YAMLValue& value) {
  return readYAML(writeYAML(value));
}

TEST(YamlWriterTest, AwkwardTextsComeBackUnchanged) {
  for (const char* text : kAwkwardTexts) {
    YAMLValue mapping = YAMLValue::mapping();
    mapping.add("title", YAMLValue::string(text));
    // An implicit YAML key must fit on one line, so here a text with breaks cannot take the
    // literal block it would get as a value.
    mapping.add(text, YAMLValue::string("as a key"));
    YAMLValue list = YAMLValue::sequence();
    list.items.push_back(YAMLValue::string(text));
    // k shares its line with the list's dash and j starts a line of its own, so a literal block
    // has to be indented right under both.
    YAMLValue entry = YAMLValue::mapping();
    entry.add("k", YAMLValue::string(text));
    entry.add("j", YAMLValue::string(text));
    list.items.push_back(entry);
    mapping.add("list", list);

    std::string written = writeYAML(mapping);
    YAMLValue back;
    // Written and read in two steps, not through roundTrip, so that a reader error is shown with
    // the YAML that caused it. ASSERT ends the test at the first such text, while a mere
    // difference below lets the loop go on.
    ASSERT_NO_THROW(back = readYAML(written)) << written;
    EXPECT_EQ(back, mapping) << "text: \"" << text << "\"\nwritten:\n" << written;
  }
}

TEST(YamlWriterTest, ATextAloneIsOneLine) {
  for (const char* text : kAwkwardTexts) {
    YAMLValue value = YAMLValue::string(text);
    std::string written = writeYAML(value);
    EXPECT_EQ(roundTrip(value), value) << written;
    // The first newline must be the last character: that asks for a closing newline and none
    // before it, so "two\nlines" has to carry its break as an escape instead of a literal block.
    EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
  }
}

TEST(YamlWriterTest, WritesEachStyleAsExpected) {
  // Double quotes serve texts that plain YAML could take for another kind, the empty text and the
  // tab; single quotes serve a colon followed by a space, with an inner quote doubled. Texts with
  // breaks become literal blocks, whose sign tells the closing breaks: minus for none, no sign for
  // one, plus for more. The 4 gives the indentation outright when the text starts with a space or
  // a break: for " a\nb" a reader guessing from the first line would find five columns, and b at
  // four would fall outside the block.
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "t: plain\n"},
      {"yes", "t: \"yes\"\n"},
      {"1.0", "t: \"1.0\"\n"},
      {"", "t: \"\"\n"},
      {"a: b", "t: 'a: b'\n"},
      {"it's: x", "t: 'it''s: x'\n"},
      {"tab\there", "t: \"tab\\there\"\n"},
      {"a\nb", "t: |-\n    a\n    b\n"},
      {"a\n", "t: |\n    a\n"},
      {"a\n\n", "t: |+\n    a\n\n"},
      {" a\nb", "t: |4-\n     a\n    b\n"},
      {"\na", "t: |4-\n\n    a\n"},
  };
  for (auto [text, want] : cases) {
    YAMLValue mapping = YAMLValue::mapping();
    mapping.add("t", YAMLValue::string(text));
    EXPECT_EQ(writeYAML(mapping), want);
  }
}

TEST(YamlWriterTest, CanonicalNumbersAndNested) {
  YAMLValue value = readYAML(
      "a: 1.0\nb: 0o17\nc: ~\nd: True\ne: \"1.0\"\nf: []\ng: {}\n"
      "h:\n  - [1, [2]]\n  - {x: {y: 0.10}}\n  - - - deep\n");
  // Numbers, nulls and booleans lose their source spelling: 0o17 becomes 15 and 0.10 becomes 0.1,
  // while the quoted 1.0 stays a text. The key y gets quotes because YAML 1.1 counts it as a
  // boolean.
  EXPECT_EQ(writeYAML(value),
            "a: 1\nb: 15\nc: null\nd: true\ne: \"1.0\"\nf: []\ng: {}\nh:\n"
            "    - - 1\n      - - 2\n    - x:\n          \"y\": 0.1\n    - - - deep\n");
  // Only the member count is compared, since 1.0 was written as 1 and no longer reads as a float.
  EXPECT_EQ(roundTrip(value).members.size(), value.members.size());
}

TEST(YamlWriterTest, NegativeZeroStaysAFloatWithItsSign) {
  YAMLValue value = readYAML("z: -0.0\n");
  // Shortened the way 1.0 becomes 1, this would be -0, an integer, and integers have no negative
  // zero: both the kind and the sign would be lost.
  EXPECT_EQ(writeYAML(value), "z: -0.0\n");
  // The reread tree needs a name, because the pointer from find must not outlive the tree it was
  // looked up in.
  YAMLValue again = roundTrip(value);
  const YAMLValue* reread = again.find("z");
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->kind, YAMLKind::Float);
}

TEST(YamlWriterTest, LiteralBlocksInsideListsKeepTheirText) {
  YAMLValue list = YAMLValue::sequence();
  list.items.push_back(YAMLValue::string(" indented\nsecond\n\n"));
  YAMLValue entry = YAMLValue::mapping();
  entry.add("first", YAMLValue::string("x"));
  entry.add("text", YAMLValue::string("  two\n spaces"));
  list.items.push_back(entry);
  YAMLValue top = YAMLValue::mapping();
  top.add("list", list);
  // The 4 counts from the parent's indentation, not from the start of the line. The first block's
  // list sits at column 4, so its text starts at 8 and " indented" gets nine spaces. The second
  // block's mapping sits at column 6, so its text starts at 10 and "  two" gets twelve.
  EXPECT_EQ(writeYAML(top),
            "list:\n    - |4+\n         indented\n        second\n\n"
            "    - first: x\n      text: |4-\n            two\n           spaces\n");
  EXPECT_EQ(roundTrip(top), top);
}

// What may skip the round trip: a value that is not written as it stands
// must say so, and one that says so must come back equal.
TEST(YamlWriterTest, WritesAsItselfOnlyWhatComesBackUnchanged) {
  const std::pair<std::string, bool> documents[] = {
      {"a: b\n", true},
      {"list:\n  - x\n  - k: v\n    nested: [1, {m: 0.5}]\n", true},
      {"path: C:/Games/x.exe\nversion: 1.0.0\n", true},
      {"v: 12\n", true},
      {"v: 1.5\n", true},
      {"v: null\nw: ~\nx:\n~: z\n", true},
      {"v: true\n", true},
      {"v: []\nw: {}\n", true},
      {"1: x\n", true},
      {"a b: c d\n", true},
      {"v: 1.0\n", false},
      {"v: 0x1F\n", false},
      {"v: 012\n", false},
      {"v: True\n", false},
      {"v: 'yes'\n", false},
      {"v: 'a: b'\n", false},
      {"v: ''\n", false},
      {"v: \"two\\nlines\"\n", false},
      {"v: \"tab\\there\"\n", false},
      {"list:\n  - fine\n  - k: \"1\"\n", false},
      {"'no': x\n", false},
  };
  for (const auto& [document, asItself] : documents) {
    const YAMLValue value = readYAML(document);
    EXPECT_EQ(writesAsItself(value), asItself) << document;
    // A false answer promises nothing about the round trip: the quoted 'yes' is false here
    // although it survives writing, because the writer has to add quotes to it.
    if (asItself) {
      EXPECT_EQ(roundTrip(value), value) << document;
    }
  }

  // The byte 0xFF occurs in no UTF-8 text, and writeYAML throws on it, so this value must not be
  // reported as one that can skip the check.
  YAMLValue notUTF8 = YAMLValue::mapping();
  notUTF8.add("file", YAMLValue::string("bad\xFF"));
  EXPECT_FALSE(writesAsItself(notUTF8));
  // YAML limits an implicit key to 1024 characters. The key of 1025 is refused, and the same key
  // one character shorter is accepted, which pins the boundary from both sides.
  YAMLValue longKey = YAMLValue::mapping();
  longKey.add(std::string(1025, 'k'), YAMLValue::string("v"));
  EXPECT_FALSE(writesAsItself(longKey));
  longKey.members[0].key.text.pop_back();
  EXPECT_TRUE(writesAsItself(longKey));
}

TEST(YamlWriterTest, RefusesTextsThatAreNotUTF8) {
  YAMLValue mapping = YAMLValue::mapping();
  mapping.add("file", YAMLValue::string("bad\xFF"));
  EXPECT_THROW(writeYAML(mapping), Error);
}

TEST(YamlWriterTest, BuildFileLayout) {
  BuildAsset asset{
      .title = "My Game",
      .type = "game",
      .app = AppSpec{.id = "demo"},
      .description = "First line\nSecond line",
      .version = "1.0",
      .engineVersion = "4.3",
      .platforms = {{.os = "windows", .arch = "x86_64", .channel = "beta"},
                    {.os = "linux", .arch = "arm64"}},
      .images = {"shots/a.png"},
      .media = MediaSpec{.cover = "art/cover.png", .gallery = {"g/1.png", "g/2.png"}},
      .changelog = {{.title = "yes", .description = "Fixed: saves"}},
  };
  // The asset is turned into a YAML value first and then nested in the config, so the expected
  // text covers both conversions. Unset fields leave no line: the second platform has no channel,
  // and app has no name.
  Config config{.version = "v1", .spec = "build", .asset = toYAML(asset)};
  EXPECT_EQ(writeYAML(toYAML(config)),
            "version: v1\n"
            "spec: build\n"
            "asset:\n"
            "    title: My Game\n"
            "    type: game\n"
            "    app:\n"
            "        id: demo\n"
            "    description: |-\n"
            "        First line\n"
            "        Second line\n"
            "    version: \"1.0\"\n"
            "    engine_version: \"4.3\"\n"
            "    platforms:\n"
            "        - os: windows\n"
            "          arch: x86_64\n"
            "          channel: beta\n"
            "        - os: linux\n"
            "          arch: arm64\n"
            "    images:\n"
            "        - shots/a.png\n"
            "    media:\n"
            "        cover: art/cover.png\n"
            "        gallery:\n"
            "            - g/1.png\n"
            "            - g/2.png\n"
            "    changelog:\n"
            "        - title: \"yes\"\n"
            "          description: 'Fixed: saves'\n");
}

TEST(YamlWriterTest, EmptyListsAndRecordsThatAreAlwaysWritten) {
  FilesAsset files{
      .type = "game", .version = "0.0.1", .channel = "stable", .os = "windows", .arch = "x86_64"};
  EXPECT_EQ(writeYAML(toYAML(files)),
            "type: game\nversion: 0.0.1\nchannel: stable\nos: windows\narch: x86_64\nfiles: []\n");
  BuildAsset build{.app = AppSpec{}, .media = MediaSpec{}};
  // A present but empty media is written as {}, and title, type, app id, description and version
  // appear even when empty. The unset engine version and the empty platforms, images and changelog
  // are left out, unlike the files list above, which is written as [].
  EXPECT_EQ(writeYAML(toYAML(build)),
            "title: \"\"\ntype: \"\"\napp:\n    id: \"\"\ndescription: \"\"\nversion: \"\"\n"
            "media: {}\n");
  EXPECT_EQ(writeYAML(YAMLValue::null()), "null\n");
}

TEST(YamlWriterTest, RecordsComeBackThroughTheWriter) {
  BuildAsset asset{.title = "yes",
                   .type = "game",
                   .app = AppSpec{.id = "x", .name = " spaced "},
                   .description = "a: b\n# not a comment\n",
                   .version = "1.0",
                   .platforms = {{.os = "any", .arch = "wasm"}},
                   .media = MediaSpec{.thumbnail = "t.png"},
                   .changelog = {{.title = "", .description = "-"}}};
  BuildAsset back = buildAssetFromYAML(readYAML(writeYAML(toYAML(asset))));
  EXPECT_EQ(back.title, "yes");
  EXPECT_EQ(back.app->name, " spaced ");
  EXPECT_EQ(back.description, asset.description);
  EXPECT_EQ(back.version, "1.0");
  EXPECT_EQ(back.platforms[0].arch, "wasm");
  EXPECT_EQ(back.media->thumbnail, "t.png");
  EXPECT_EQ(back.changelog[0].description, "-");
  // Comparing the written texts also covers the fields not checked one by one above, such as type
  // and the app's id.
  EXPECT_EQ(writeYAML(toYAML(back)), writeYAML(toYAML(asset)));
}

TEST(YamlWriterTest, SourceLinesFollowTheWrittenLines) {
  YAMLValue value =
      readYAML("# comment\nversion: v1\n\nlist:\n  - a\n  - text: |\n      x\n      y\n");
  std::vector<int> lines;
  std::string text = writeYAML(value, &lines);
  EXPECT_EQ(text, "version: v1\nlist:\n    - a\n    - text: |\n          x\n          y\n");
  EXPECT_EQ(lines, (std::vector<int>{2, 4, 5, 6, 6, 6}));
}

}  // namespace
}  // namespace gantrix
