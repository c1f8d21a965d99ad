// The quick reader for plain block YAML against yaml-cpp's: where it reads a
// text at all, it must give the very value the full reader gives, lines
// included; everything it is not sure of it leaves to the full reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/error.h"
#include "manifest/yaml_block_reader.h"
#include "manifest/yaml_reader.h"

namespace gantrix {
namespace {

// Values, their kinds, texts and the lines they were read on.
std::string dump(const YAMLValue& value) {
  std::string out = std::to_string(static_cast<int>(value.kind)) + "@" +
                    std::to_string(value.line) + "[" + value.text + "]";
  for (const YAMLValue& item : value.items) out += "(" + dump(item) + ")";
  for (const YAMLMember& member : value.members)
    out += "{" + dump(member.key) + ":" + dump(member.value) + "}";
  return out;
}

// The full reader's value, or its error's text.
std::string byParser(std::string_view text) {
  try {
    return dump(readYAMLByParser(text));
  } catch (const Error& error) {
    return "error: " + error.text();
  }
}

// Whether the quick reader took the text.
bool expectAgrees(std::string_view text) {
  std::optional<YAMLValue> quick = readBlockYAML(text);
  if (quick) {
    EXPECT_EQ(dump(*quick), byParser(text)) << text;
  }
  return quick.has_value();
}

TEST(YAMLBlockReaderTest, ReadsPlainBlockTextsAsTheParserDoes) {
  const char* const texts[] = {
      "version: v1\nspec: addfiles\nasset:\n  type: game\n  version: 1.0.0\n  os: linux\n"
      "  arch: x86_64\n  files:\n    - file: build/game.x86_64\n    - file: data/a b.pak\n",
      // An indentless list, then the mapping goes on.
      "files:\n- file: a\n  size: 3\n- file: b\nafter: 1\n",
      // Every kind of scalar; nulls carry no text.
      "a: 1\nb: 0x1F\nc: 1.5\nd: true\ne: ~\nf: null\ng: -3\nh: .inf\ni: 1e3\nj: 0o17\nk: NULL\n",
      // Comments, blank lines, trailing spaces, a comment after a value.
      "# head\n\na: x  # note\n   # indented comment\nb: y   \n\n# tail\n",
      "- a\n- b\n-   c: 1\n    d: 2\n- 7\n",
      "url: http://host:8080/p/q=1\nname: A  B\nkey : v\npath: C:\\games\\x\n-dash: -1\n",
      "a:\n  b:\n    c:\n      - d:\n          e: 1\n        f: 2\n      - g\n  h: 3\n",
  };
  for (const char* text : texts) {
    ASSERT_TRUE(readBlockYAML(text).has_value()) << text;
    expectAgrees(text);
  }
}

TEST(YAMLBlockReaderTest, LeavesEverythingElseToTheParser) {
  const char* const texts[] = {
      "a: \"x\"\n",
      "a: 'x'\n",
      "a: [1, 2]\n",
      "a: {b: 1}\n",
      "a: &x 1\nb: *x\n",
      "a: !!str 1\n",
      "a: |\n  text\n",
      "a: >\n  text\n",
      // An empty value, a scalar over two lines, a tab, CR LF, bytes past ASCII.
      "a:\nb: 1\n",
      "a:\n",
      "a: b\n  c\n",
      "a:\t1\n",
      "a: 1\r\nb: 2\r\n",
      "a: caf\xc3\xa9\n",
      "---\na: 1\n",
      "%YAML 1.2\n---\na: 1\n",
      "a: 1\n...\n",
      // Keys that are not texts, or that repeat.
      "1: a\n",
      "true: a\n",
      "~: a\n",
      "a: 1\na: 2\n",
      "a : 1\na: 2\n",
      // Malformed layouts.
      "a:\n  b: 1\n c: 2\n",
      "- a\nb: 1\n",
      "a:\n  b: 1\n  - x\n",
      "a: b: c\n",
      "a: 1\n  b: 2\n",
      "- - a\n",
      "-\n  a\n",
      "a: b#c\n",
      "a: # only a comment\n  b: 1\n",
      "? a\n: b\n",
      // Nothing at all.
      "",
      "# only a comment\n",
      "\n\n",
  };
  for (const char* text : texts) EXPECT_FALSE(readBlockYAML(text).has_value()) << text;
}

TEST(YAMLBlockReaderTest, DeepNestingIsTheParsersToRefuse) {
  std::string text;
  for (int depth = 0; depth < 70; ++depth) text += std::string(2 * depth, ' ') + "k:\n";
  text.append(140, ' ');
  text += "v: 1\n";
  EXPECT_FALSE(readBlockYAML(text).has_value());
  EXPECT_NE(byParser(text).find("nest more than 64 levels"), std::string::npos);
}

// The fuzzers' seeds are manifests of every shape: wherever the quick reader
// takes one, line by line shortened too, it agrees with the parser.
TEST(YAMLBlockReaderTest, AgreesOnTheFuzzSeeds) {
  const std::filesystem::path corpus = std::filesystem::path(GANTRIX_SOURCE_DIR) / "fuzz/corpus";
  int seeds = 0, taken = 0;
  for (const char* target : {"yaml_reader", "yaml_round_trip", "manifest"}) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus / target)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      const std::string text = bytes.str();
      SCOPED_TRACE(entry.path().string());
      ++seeds;
      for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1))
        taken += expectAgrees(std::string_view(text).substr(0, end + 1));
      taken += expectAgrees(text);
    }
  }
  EXPECT_GT(seeds, 0);
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace gantrix
