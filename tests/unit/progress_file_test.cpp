// progress.yml: which sections a file carries, how definitions go out, and
// the refusals before anything is sent.
#include <gtest/gtest.h>

#include "core/error.h"
#include "game/progress_file.h"

namespace gantrix {
namespace {

// Both the parser and the check can throw, so a refusal from either one reaches refusalOf.
std::string bodyOf(const std::string& yaml) {
  return writeJSON(checkedProgressBody(parseProgressFile(yaml)));
}

std::string refusalOf(const std::string& yaml) {
  try {
    bodyOf(yaml);
  } catch (const Error& error) {
    // This check doesn't stop the helper, so a wrong kind of error still returns its text for the
    // comparison.
    EXPECT_TRUE(error.isUsage()) << error.text();
    return error.text();
  }
  return "(accepted)";
}

TEST(ProgressFileTest, PresentSectionsAreSentWholeInSortedOrder) {
  struct Case {
    const char* yaml;
    const char* body;
  };
  // A section without a value is left out, while an empty list is sent as one. The same
  // distinction holds for writers, which becomes null when missing and stays [] when empty. Keys
  // the format doesn't know, such as extra, are dropped, and fields go out in a fixed order
  // whatever order the file has. An empty list entry still counts as a record.
  const Case cases[] = {
      {"spec: progress\nstats: []\n", R"({"stats":[]})"},
      {"spec: progress\nachievements:\nstats: []\n", R"({"stats":[]})"},
      {"spec: progress\nachievements:\n  - slug: first-win\n",
       R"({"achievements":[{"slug":"first-win","writers":null}]})"},
      {"spec: progress\nfunnels:\n  - {slug: f, writers: []}\n",
       R"({"funnels":[{"slug":"f","writers":[]}]})"},
      {"version: 3\nspec: progress\nstats:\n  - {op: sum, name: Kills, slug: kills, extra: 1, "
       "writers: [server, 7]}\npresence_writers: [game]\nachievements: []\n",
       R"({"achievements":[],"presence_writers":["game"],)"
       R"("stats":[{"slug":"kills","name":"Kills","op":"sum","writers":["server","7"]}]})"},
      // Scalars are texts where texts are expected; empty ones are left out.
      {"spec: progress\nstats:\n  - {slug: 42, name: '', op: ~}\n  -\n",
       R"({"stats":[{"slug":"42","writers":null},{"writers":null}]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(bodyOf(c.yaml), c.body) << c.yaml;
}

TEST(ProgressFileTest, RefusalsBeforeAnythingIsSent) {
  struct Case {
    const char* yaml;
    const char* message;
  };
  // The spec is checked before the sections, so an empty file is refused for its spec. It must
  // match in case as well. A section without a value doesn't count as present, which is why a bare
  // "achievements:" is refused like no section at all. Wrong shapes name the line of the offending
  // value, and a repeated key names both lines.
  const Case cases[] = {
      {"spec: progress\nachievements:\n",
       "the file has no achievements, stats, funnels, or presence_writers section"},
      {"spec: progress\n",
       "the file has no achievements, stats, funnels, or presence_writers section"},
      {"spec: Progress\nstats: []\n", "spec must be progress"},
      {"stats: []\n", "spec must be progress"},
      {"", "spec must be progress"},
      {"spec: progress\nstats: {slug: x}\n",
       "progress file: line 2: expected a list, found a mapping"},
      {"spec: progress\nstats:\n  - slug: [a]\n",
       "progress file: line 3: expected text, found a list"},
      {"- spec\n", "progress file: line 1: expected a mapping, found a list"},
      {"spec: progress\nstats: []\nstats: [{slug: x}]\n",
       "progress file: line 3: key \"stats\" is already defined at line 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusalOf(c.yaml), c.message) << c.yaml;
}

TEST(ProgressFileTest, MalformedYamlNamesWhereTheReaderStopped) {
  EXPECT_EQ(refusalOf("spec: progress\nstats: [a, b\n"),
            "progress file: line 3: end of sequence flow not found");
  EXPECT_EQ(refusalOf("spec: progress\n  bad: x\n"), "progress file: line 2: illegal map value");
}

}  // namespace
}  // namespace gantrix
