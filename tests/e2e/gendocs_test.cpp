// gendocs: which commands get a page, the exact layout of a command page and
// of the root page, group pages, and where the pages and the report go.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;

// Shared by the command page and group page tests. The root page test spells the same options out
// again, with a help line among them, so a changed global option must be edited in both places.
// The descriptions line up behind the longest option, so a longer name moves every line.
const char* const kInherited =
    "### Options inherited from parent commands\n"
    "\n"
    "```\n"
    "      --access string    Deploy key access token (overrides KORVANE_ACCESS_TOKEN)\n"
    "      --ca-file string   PEM file of the CA certificates to trust instead of the system's "
    "(overrides KORVANE_CA_FILE)\n"
    "      --json             Print the result as one JSON object on stdout; progress goes to "
    "stderr\n"
    "      --secret string    Deploy key secret (visible to other processes; prefer "
    "KORVANE_SECRET_KEY or --secret-stdin)\n"
    "      --secret-stdin     Read the deploy key secret from the first line of stdin\n"
    "      --upload string    Upload service base URL (overrides KORVANE_UPLOAD_URL) (default "
    "\"https://upload.korvane.games/api/v1\")\n"
    "      --url string       API base URL (overrides KORVANE_API_URL) (default "
    "\"https://api.korvane.games/api/v1\")\n"
    "      --verbose          Print one line per HTTP request on stderr (method, URL, status, "
    "sizes, time)\n"
    "```\n"
    "\n";

// The binary runs inside a directory made for the test, so its relative output paths land there
// and not in the source tree. Tests generate the pages first and then read them back through
// page() and fileNames().
struct GendocsTest : testing::Test {
  TempDir dir;

  // Writes the pages with the default directory, as a maintainer would.
  fs::path generate() {
    RunResult result = runGantrix({"gendocs"}, {.cwd = dir.path()});
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function that returns void.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Wrote command reference to docs/commands\n");
    EXPECT_EQ(result.err, "");
    return dir.path() / "docs" / "commands";
  }

  // Reads in binary mode, so line ends are compared as written. A file that cannot be opened fails
  // the test and yields an empty string, and the caller carries on.
  static std::string page(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  static std::set<std::string> fileNames(const fs::path& pages) {
    // A set puts the names in a fixed order and allows direct comparison, whatever order the
    // directory lists them in.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(pages)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(GendocsTest, OnePagePerAvailableCommand) {
  std::set<std::string> names = fileNames(generate());
  for (const char* expected :
       {"gantrix.md", "gantrix_completion.md", "gantrix_completion_bash.md",
        "gantrix_completion_fish.md", "gantrix_completion_powershell.md",
        "gantrix_completion_zsh.md", "gantrix_media.md", "gantrix_media_add.md",
        "gantrix_media_cover.md", "gantrix_builds.md", "gantrix_builds_list.md", "gantrix_info.md",
        "gantrix_symbols.md", "gantrix_genbuild.md", "gantrix_addchangelog.md",
        "gantrix_setfiles.md"}) {
    // The list is a minimum: further pages are allowed here, and the loop below holds them to the
    // same rules.
    EXPECT_TRUE(names.contains(expected)) << expected;
  }
  for (const std::string& name : names) {
    // The generator itself and the help command are left out of the reference.
    EXPECT_EQ(name.find("gendocs"), std::string::npos) << name;
    EXPECT_EQ(name.find("help"), std::string::npos) << name;
    EXPECT_EQ(name.find("__"), std::string::npos) << name;  // the completion request
    // Each page is headed by the path its file name was made from.
    std::string path = name.substr(0, name.size() - 3);
    // gantrix_media_add.md gives "gantrix media add". Only underscores are turned into spaces, so
    // gantrix_mint-key.md keeps its hyphen and reads "gantrix mint-key".
    std::replace(path.begin(), path.end(), '_', ' ');
    EXPECT_TRUE(name.ends_with(".md")) << name;
    EXPECT_TRUE(page(dir.path() / "docs" / "commands" / name).starts_with("## " + path + "\n\n"))
        << name;
  }
}

TEST_F(GendocsTest, CommandPageLayout) {
  // Compares the page from first to last byte, so any change to this command's texts, options or
  // defaults shows up here. The order is the short text, the long text, the use line, examples,
  // own options, inherited options and links. Own options are aligned among themselves, apart from
  // the inherited block.
  EXPECT_EQ(page(generate() / "gantrix_media_add.md"),
            std::string("## gantrix media add\n"
                        "\n"
                        "Add 1-10 gallery images\n"
                        "\n"
                        "### Synopsis\n"
                        "\n"
                        "Add gallery images. Without --position they are appended; with it they "
                        "are\n"
                        "inserted at that index (0 is first) and the rest shift down.\n"
                        "\n"
                        "Authenticates with the game's deploy key: KORVANE_ACCESS_TOKEN and\n"
                        "KORVANE_SECRET_KEY (or --secret-stdin).\n"
                        "\n"
                        "```\n"
                        "gantrix media add <image>... [flags]\n"
                        "```\n"
                        "\n"
                        "### Examples\n"
                        "\n"
                        "```\n"
                        "  gantrix media add shot1.png shot2.png\n"
                        "  gantrix media add hero.png --position 0\n"
                        "```\n"
                        "\n"
                        "### Options\n"
                        "\n"
                        "```\n"
                        "      --dry-run        Check everything and say what would happen; "
                        "change nothing\n"
                        "  -h, --help           help for add\n"
                        "      --position int   Insert at this gallery index (0-19); default "
                        "appends (default -1)\n"
                        "```\n"
                        "\n") +
                kInherited +
                "### SEE ALSO\n"
                "\n"
                "* [gantrix media](gantrix_media.md)\t - Manage store page images (cover, "
                "thumbnail, gallery)\n"
                "\n");
}

// The root has no handler, hence no use line; the global options are its
// own; SEE ALSO lists every top-level page in name order.
TEST_F(GendocsTest, RootPageLayout) {
  fs::path pages = generate();
  std::string root = page(pages / "gantrix.md");
  // Only the opening is pinned. The rest of the long description, up to its last line, can change
  // without touching this test.
  const std::string head =
      "## gantrix\n"
      "\n"
      "Upload builds, symbols and store images to Korvane Games\n"
      "\n"
      "### Synopsis\n"
      "\n"
      "gantrix is the Korvane Games upload tool. Everything that sends files to the\n";
  EXPECT_TRUE(root.starts_with(head)) << root;
  // Starts with the last line of the description, which ties the options to the place directly
  // behind it. Unlike on other pages, the global options and --help share one list.
  const std::string options =
      "Docs: https://docs.korvane.games/cli\n"
      "\n"
      "### Options\n"
      "\n"
      "```\n"
      "      --access string    Deploy key access token (overrides KORVANE_ACCESS_TOKEN)\n"
      "      --ca-file string   PEM file of the CA certificates to trust instead of the system's "
      "(overrides KORVANE_CA_FILE)\n"
      "  -h, --help             help for gantrix\n"
      "      --json             Print the result as one JSON object on stdout; progress goes to "
      "stderr\n"
      "      --secret string    Deploy key secret (visible to other processes; prefer "
      "KORVANE_SECRET_KEY or --secret-stdin)\n"
      "      --secret-stdin     Read the deploy key secret from the first line of stdin\n"
      "      --upload string    Upload service base URL (overrides KORVANE_UPLOAD_URL) (default "
      "\"https://upload.korvane.games/api/v1\")\n"
      "      --url string       API base URL (overrides KORVANE_API_URL) (default "
      "\"https://api.korvane.games/api/v1\")\n"
      "      --verbose          Print one line per HTTP request on stderr (method, URL, status, "
      "sizes, time)\n"
      "```\n"
      "\n"
      "### SEE ALSO\n"
      "\n";
  size_t seeAlso = root.find(options);
  // Must stop the test: the position is used below to cut out the links, and npos would make that
  // meaningless.
  ASSERT_NE(seeAlso, std::string::npos) << root;
  // A fence followed at once by the program name would be a use line.
  EXPECT_EQ(root.find("```\ngantrix"), std::string::npos);
  EXPECT_EQ(root.find("inherited"), std::string::npos);

  // Every top-level command in name order, each line with the Short text
  // its own page carries; no top-level page is left out.
  const std::vector<std::string> topLevel = {
      "addchangelog", "addfiles", "build", "builds",   "completion", "genbuild", "info",
      "items",        "lobby",    "media", "mint-key", "progress",   "setfiles", "symbols"};
  std::string expected;
  std::set<std::string> listed;
  for (const std::string& name : topLevel) {
    fs::path file = pages / ("gantrix_" + name + ".md");
    // Skipping a missing page keeps the comparison below usable; the last loop then reports the
    // command by name.
    if (!fs::exists(file)) continue;
    std::string text = page(file);
    // The page starts "## gantrix info", a blank line, then the short text. Skipping past the
    // first double newline finds its start, and the next line cuts it at the end of that line.
    std::string shortText = text.substr(text.find("\n\n") + 2);
    shortText = shortText.substr(0, shortText.find('\n'));
    expected += "* [gantrix " + name + "](gantrix_" + name + ".md)\t - " + shortText + "\n";
    listed.insert("gantrix_" + name + ".md");
  }
  // Everything after the heading is compared, so an extra, missing or misplaced link fails. The
  // added newline is the blank line that ends the page.
  EXPECT_EQ(root.substr(seeAlso + options.size()), expected + "\n");
  for (const std::string& file : fileNames(pages)) {
    // "gantrix_" takes up positions 0 to 7, so a search from 8 finds only a second underscore:
    // gantrix_media.md has none and is top-level, gantrix_media_add.md has one and is not. This
    // catches a page whose command is absent from the list above.
    bool isTopLevel = file != "gantrix.md" && file.find('_', 8) == std::string::npos;
    if (isTopLevel) {
      EXPECT_TRUE(listed.contains(file)) << file << " is not in SEE ALSO";
    }
  }
  for (const char* registered :
       {"addchangelog", "addfiles", "build", "builds", "completion", "genbuild", "info", "items",
        "lobby", "media", "mint-key", "progress", "setfiles", "symbols"}) {
    // The first loop passes over missing pages, so this is where one of them fails the test.
    EXPECT_TRUE(listed.contains("gantrix_" + std::string(registered) + ".md")) << registered;
  }
}

TEST_F(GendocsTest, GroupPageHasNoUseLine) {
  fs::path pages = generate();
  for (const char* group : {"media", "items", "completion"}) {
    std::string text = page(pages / ("gantrix_" + std::string(group) + ".md"));
    // A group cannot be run by itself, so its page must not offer a use line.
    EXPECT_EQ(text.find("```\ngantrix " + std::string(group)), std::string::npos) << group;
    // The space after the group name makes this match a link to a subcommand, such as "gantrix
    // media add", and not one to the group or its parent.
    EXPECT_NE(text.find("\n* [gantrix " + std::string(group) + " "), std::string::npos) << group;
  }
  std::string media = page(pages / "gantrix_media.md");
  EXPECT_TRUE(
      media.starts_with("## gantrix media\n\nManage store page images (cover, thumbnail, "
                        "gallery)\n\n### Synopsis\n\n"));
  EXPECT_EQ(media.find("```\ngantrix media"), std::string::npos);
  EXPECT_NE(media.find("### Examples\n\n```\n  gantrix media list\n"), std::string::npos);
  // The group's only option of its own is --help, so its column is narrow; the inherited block
  // keeps its own width.
  EXPECT_NE(media.find("### Options\n\n```\n  -h, --help   help for media\n```\n\n" +
                       std::string(kInherited) + "### SEE ALSO\n"),
            std::string::npos);
  // The parent comes first, then the subcommands in name order. Matching the end of the page also
  // shows that nothing follows the links.
  EXPECT_TRUE(media.ends_with(
      "### SEE ALSO\n"
      "\n"
      "* [gantrix](gantrix.md)\t - Upload builds, symbols and store images to Korvane Games\n"
      "* [gantrix media add](gantrix_media_add.md)\t - Add 1-10 gallery images\n"
      "* [gantrix media cover](gantrix_media_cover.md)\t - Replace the cover image\n"
      "* [gantrix media delete](gantrix_media_delete.md)\t - Delete a gallery image, or clear the "
      "cover or thumbnail\n"
      "* [gantrix media list](gantrix_media_list.md)\t - Show the cover, thumbnail and gallery "
      "with image uids\n"
      "* [gantrix media move](gantrix_media_move.md)\t - Move one gallery image to a new position\n"
      "* [gantrix media order](gantrix_media_order.md)\t - Set the full gallery order\n"
      "* [gantrix media thumbnail](gantrix_media_thumbnail.md)\t - Replace the thumbnail image\n"
      "\n"))
      << media;
}

// With --json the report is progress, so it goes to stderr; missing parents
// are created and an older, longer page is replaced whole.
TEST_F(GendocsTest, JsonModeNestedDirectoryAndOverwrite) {
  // Creates the nested directory as well, so the run meets both an existing target and an old file
  // in it.
  dir.write("out/ref/gantrix_info.md", std::string(100000, 'x'));
  RunResult result = runGantrix({"gendocs", "--dir", "out/ref", "--json"}, {.cwd = dir.path()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  // The path is reported as it was typed, not made absolute.
  EXPECT_EQ(result.err, "Wrote command reference to out/ref\n");
  std::string info = page(dir.path() / "out/ref/gantrix_info.md");
  EXPECT_TRUE(info.starts_with("## gantrix info\n\n"));
  // Looks for eleven x's in a row, which the filler contains and the page text does not. A hit
  // would mean that the tail of the old file survived.
  EXPECT_EQ(info.find('x' + std::string(10, 'x')), std::string::npos);
}

TEST_F(GendocsTest, DirectoryThatCannotBeCreated) {
  // A plain file takes the place of the parent directory, so creating blocker/ref fails whatever
  // rights the user has.
  dir.write("blocker", "a file where a directory should go");
  RunResult result = runGantrix({"gendocs", "--dir", "blocker/ref"}, {.cwd = dir.path()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // The reason is the system's own text for the error, placed after the path that was asked for.
  EXPECT_EQ(result.err, "Error: cannot create blocker/ref: Not a directory\n");
}

// The manual pages: one per Markdown page, dated by SOURCE_DATE_EPOCH, and
// each one read by groff (as man shows it) and by mandoc's linter without a
// single complaint.
TEST_F(GendocsTest, ManPagesOnePerCommandThatRenderCleanly) {
  // 1798761600 is midnight UTC on 1 January 2027, the date expected in the header below. A fixed
  // time makes the page the same on each run.
  RunResult result = runGantrix({"gendocs", "--format", "man", "--dir", "man"},
                                {.env = {{"SOURCE_DATE_EPOCH", "1798761600"}}, .cwd = dir.path()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Wrote command reference to man\n");
  std::set<std::string> expected;
  // The expected names come from a second run that writes Markdown into docs/commands, beside the
  // man directory and not into it. gantrix_media_add.md becomes gantrix-media-add.1, so a command
  // that has one kind of page but not the other fails the comparison.
  for (std::string name : fileNames(generate())) {
    std::replace(name.begin(), name.end(), '_', '-');
    expected.insert(name.substr(0, name.size() - 3) + ".1");
  }
  EXPECT_EQ(fileNames(dir.path() / "man"), expected);
  // The name is in capitals in the title but not in the NAME section, where hyphens are escaped as
  // \- so that they print as plain minus signs.
  EXPECT_TRUE(page(dir.path() / "man" / "gantrix-media-add.1")
                  .starts_with(".TH \"GANTRIX-MEDIA-ADD\" 1 \"2027-01-01\" "
                               "\"gantrix 0.1.9\" \"User Commands\"\n.ad l\n.nh\n.SH NAME\n"
                               "gantrix\\-media\\-add \\- Add 1\\-10 gallery images\n"));

  // Every message of either tool names its page, so any output fails.
  const std::string script =
      "for page in man/*.1; do\n"
      "  groff -ww -z -man -Tutf8 \"$page\" 2>&1\n"
      "  if command -v mandoc >/dev/null; then mandoc -T lint -W warning \"$page\" 2>&1; fi\n"
      "done\n";
  // Runs in the test directory because the script uses the relative path man/. The linter is used
  // only where mandoc is installed. A shell loop returns the status of its last command, so the
  // empty output, and not the exit code, is what vouches for the earlier pages.
  RunResult lint = runProgram("/bin/sh", {"-c", script}, {.cwd = dir.path()});
  EXPECT_EQ(lint.exitCode, 0);
  EXPECT_EQ(lint.out, "");
}

TEST_F(GendocsTest, ManPageRefusals) {
  struct Case {
    std::vector<std::string> args;
    Environment env;
    std::string err;
  };
  // One case is a bad option value and the other a bad environment variable. Both messages quote
  // the value and say what is accepted.
  const Case cases[] = {
      {{"gendocs", "--format", "html"},
       {},
       "Error: unknown --format \"html\": use markdown or man\n"},
      {{"gendocs", "--format", "man"},
       {{"SOURCE_DATE_EPOCH", "yesterday"}},
       "Error: SOURCE_DATE_EPOCH is \"yesterday\"; it must be a whole number of seconds since "
       "1970\n"},
  };
  for (const Case& c : cases) {
    // The directory is shared by both cases, so a file left by the first would also be noticed
    // after the second.
    RunResult result = runGantrix(c.args, {.env = c.env, .cwd = dir.path()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
    // Refused before anything is written.
    EXPECT_FALSE(fs::exists(dir.path() / "docs"));
  }
}

}  // namespace
}  // namespace gantrix::e2e
