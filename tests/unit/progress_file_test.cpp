// progress.yml: which sections a file carries, how definitions go out, and
// the refusals before anything is sent.
#include <gtest/gtest.h>

#include <sstream>

#include "core/error.h"
#include "game/progress_file.h"

namespace gantrix {
namespace {

// Runs the whole path from YAML text to the JSON that would be sent. Parsing and checking can each
// throw, and neither is caught here, so refusalOf can see both kinds of refusal.
std::string bodyOf(const std::string& yaml) {
  return writeJSON(checkedProgressBody(parseProgressFile(yaml)));
}

// Returns the refusal's text and also fails the test if the error is not a usage error. An
// accepted file gives "(accepted)", which matches no expected message, so a missing refusal shows
// up in the comparison.
std::string refusalOf(const std::string& yaml) {
  try {
    bodyOf(yaml);
  } catch (const Error& error) {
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
  // A key with no value counts as an absent section, while [] is present and is sent as an empty
  // list. Writers keep the same difference: left out they become null, given as [] they stay [].
  // Sections and fields go out in a fixed order whatever the file's order, and unknown fields such
  // as "extra" are dropped.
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
  // The spec value is compared with case, so "Progress" is refused. A lone "achievements:" is
  // refused like a file with no section at all, because its value is null.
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

// Keys progress.yml does not have are named with their line and the likely
// key; the file is still read as before.
TEST(ProgressFileTest, UnknownKeysAreWarnedAbout) {
  struct Case {
    const char* yaml;
    const char* warnings;
  };
  // A suggestion appears only when a known key is close: "nmae" leads to "name", while
  // "launch_date" resembles none and gets the bare warning.
  const Case cases[] = {
      {"spec: progress\nachievments:\n  - slug: a\nstats: []\n",
       "Warning: p.yml:2: unknown key \"achievments\" (did you mean \"achievements\"?)\n"},
      {"spec: progress\nstats:\n  - slug: kills\n    writer: [server]\n  - {slug: x, nmae: X}\n",
       "Warning: p.yml:4: unknown key \"writer\" (did you mean \"writers\"?)\n"
       "Warning: p.yml:5: unknown key \"nmae\" (did you mean \"name\"?)\n"},
      {"spec: progress\nstats: []\nlaunch_date: 2027\n",
       "Warning: p.yml:3: unknown key \"launch_date\"\n"},
      // A version at the top is no mistake; a list of writers has no keys.
      {"version: 3\nspec: progress\npresence_writers: [game]\nfunnels:\n  - slug: f\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    std::ostringstream warnings;
    // The file name given here is the prefix of each warning, and the stream collects them for the
    // comparison.
    ProgressFileDoc doc = parseProgressFile(c.yaml, "p.yml", &warnings);
    EXPECT_EQ(warnings.str(), c.warnings);
    // An unknown key is no refusal. The first case still passes because its "stats" section is
    // present even though the misspelled one is ignored.
    EXPECT_NO_THROW(checkedProgressBody(doc));
  }
}

}  // namespace
}  // namespace gantrix
