// `progress show` and `progress apply` against the emulator: the body each
// file sends, the files refused before any request, and both output modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

// Applies small YAML files to an emulated store and checks the JSON body that arrives, the
// refusals that must come before any request, and what `progress show` prints afterwards. Each
// apply() overwrites the same progress.yml in the test's directory and runs gantrix there. The
// store keeps its state between runs of one test, which the checks on omitted sections and on
// `show` depend on.
struct ProgressTest : testing::Test {
  Devstore store;
  TempDir dir;

  // The extra arguments go after the file option. The run's working directory is the temporary
  // one, so the relative file name resolves there.
  RunResult apply(const std::string& yaml, std::vector<std::string> extra = {}) {
    dir.write("progress.yml", yaml);
    std::vector<std::string> args = {"progress", "apply", "--file", "progress.yml"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runGantrix(args, {.env = store.env(), .cwd = dir.path()});
  }
};

TEST_F(ProgressTest, ApplySendsTheSectionsTheFileHolds) {
  struct Case {
    const char* yaml;
    const char* body;
  };
  // An empty list is sent as a section of its own. A missing `writers` becomes null while
  // `writers: []` stays an empty list. In the last case the body puts funnels before
  // presence_writers although the file has them the other way round, so the order does not come
  // from the file.
  const Case cases[] = {
      {"spec: progress\nstats: []\n", R"({"stats":[]})"},
      {"spec: progress\nachievements:\n  - slug: first-win\n  - slug: ten-wins\n    writers: []\n",
       R"({"achievements":[{"slug":"first-win","writers":null},{"slug":"ten-wins","writers":[]}]})"},
      {"spec: progress\npresence_writers: [lobby, 'match']\nfunnels:\n  - slug: tutorial\n"
       "    name: Tutorial\n    op: steps\n    writers: [client]\n",
       R"({"funnels":[{"slug":"tutorial","name":"Tutorial","op":"steps","writers":["client"]}],)"
       R"("presence_writers":["lobby","match"]})"},
  };
  // The cases share one store and their order counts: the state checked after the loop is built up
  // by all three.
  for (const Case& c : cases) {
    RunResult result = apply(c.yaml);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Updated progress settings\n");
    Json request = store.requests().back();
    EXPECT_EQ(request["method"], "PUT");
    EXPECT_EQ(request["path"], "/api/v1/tool/progress");
    EXPECT_EQ(request["body"]["text"], c.body) << c.yaml;
  }
  // Sections a file leaves out stay as they were.
  Json progress = store.state()["progress"];
  EXPECT_EQ(progress["stats"], Json::array());
  // The two achievements come from the second case, so they have outlived the third case's PUT,
  // which did not mention them.
  EXPECT_EQ(progress["achievements"].size(), 2u);
}

TEST_F(ProgressTest, RefusedFilesSendNothing) {
  struct Case {
    const char* yaml;
    const char* err;
  };
  const Case cases[] = {
      {"spec: progress\nachievements:\n",
       "Error: the file has no achievements, stats, funnels, or presence_writers section\n"},
      {"spec: Progress\nstats: []\n", "Error: spec must be progress\n"},
      {"spec: progress\nstats: [a, b\n",
       "Error: progress file: line 3: end of sequence flow not found\n"},
  };
  for (const Case& c : cases) {
    RunResult result = apply(c.yaml);
    EXPECT_EQ(result.exitCode, 1) << c.yaml;
    EXPECT_EQ(result.err, c.err);
  }
  // Called directly because apply() would write progress.yml and name it in the arguments.
  RunResult missing = runGantrix({"progress", "apply", "--file", "nope.yml"},
                                 {.env = store.env(), .cwd = dir.path()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "Error: read nope.yml: No such file or directory\n");
  EXPECT_TRUE(store.requests().empty());

  // The credentials are resolved before the file is read.
  RunResult keyless = runGantrix({"progress", "apply", "--file", "nope.yml"},
                                 {.env = {{"KORVANE_API_URL", store.url()}}, .cwd = dir.path()});
  EXPECT_EQ(keyless.exitCode, 1);
  EXPECT_EQ(keyless.err,
            "Error: the deploy key access token is missing: set KORVANE_ACCESS_TOKEN (or "
            "--access)\n");
}

TEST_F(ProgressTest, ShowPrintsOneValueTextLineOrRelaysTheData) {
  // An ASSERT, since the output of `show` below is only meaningful once these settings are stored.
  ASSERT_EQ(apply("spec: progress\nstats:\n  - {slug: kills, op: sum, writers: [server]}\n"
                  "presence_writers: [lobby]\n")
                .exitCode,
            0);
  RunResult shown = runGantrix({"progress", "show"}, {.env = store.env()});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  // Keys are sorted at each level: the file gives slug before op, the output op before slug.
  // Sections that were never applied show as empty lists.
  EXPECT_EQ(shown.out,
            "map[achievements:[] funnels:[] presence_writers:[lobby] "
            "stats:[map[op:sum slug:kills writers:[server]]]]\n");

  RunResult json = runGantrix({"progress", "show", "--json"}, {.env = store.env()});
  EXPECT_EQ(json.out, writeJSON(parseJSON(R"({"achievements": [], "funnels": [],
      "presence_writers": ["lobby"], "stats": [{"slug": "kills", "op": "sum",
      "writers": ["server"]}]})"),
                                2) +
                          "\n");

  // The reply is parsed and only funnels is compared, so this check does not depend on layout or
  // on the other sections.
  RunResult applied = apply("spec: progress\nfunnels: []\n", {"--json"});
  EXPECT_EQ(applied.exitCode, 0);
  EXPECT_EQ(parseJSON(applied.out)["funnels"], Json::array());
}

}  // namespace
}  // namespace gantrix::e2e
