// Help pages and the option lines that reference pages share with them.
#include <gtest/gtest.h>

#include "cli/command.h"
#include "cli_test_support.h"

namespace cli {
namespace {

// Reduces options to their names and sorts them, so the tests check which options are returned
// without depending on their order.
std::vector<std::string> names(const std::vector<Option>& options) {
  std::vector<std::string> found;
  for (const Option& option : options) found.push_back(option.name);
  std::sort(found.begin(), found.end());
  return found;
}

// Lines are sorted by long name, whatever the declared order or the shorthand. The help column
// starts three spaces after the longest left part, here "--to stringArray", and an option without
// a shorthand is indented so that the "--" still line up.
TEST(OptionLinesTest, SortedAlignedWithDefaultsThatAreNotZero) {
  // Defaults equal to the type's zero value, "false" and "0" here, are left out, as is a missing
  // one. Text defaults are quoted with inner quotes escaped, while numbers and booleans stand
  // bare. The hidden option gets no line.
  const std::vector<Option> options = {
      {.name = "url", .help = "API base URL", .defaultValue = "https://api.example/v1"},
      {.name = "json", .type = OptionType::Bool, .help = "Print JSON", .defaultValue = "false"},
      {.name = "count",
       .shorthand = 'c',
       .type = OptionType::Int,
       .help = "How many",
       .defaultValue = "3"},
      {.name = "size", .type = OptionType::Int64, .help = "Bytes", .defaultValue = "0"},
      {.name = "to", .type = OptionType::TextList, .help = "Recipient, repeat for a list"},
      {.name = "force",
       .shorthand = 'f',
       .type = OptionType::Bool,
       .help = "Overwrite",
       .defaultValue = "true"},
      {.name = "secret", .help = "Never shown", .hidden = true},
      {.name = "dir", .help = "Output directory", .defaultValue = "docs/\"cmds\""},
  };
  EXPECT_EQ(optionLines(options),
            "  -c, --count int        How many (default 3)\n"
            "      --dir string       Output directory (default \"docs/\\\"cmds\\\"\")\n"
            "  -f, --force            Overwrite (default true)\n"
            "      --json             Print JSON\n"
            "      --size int64       Bytes\n"
            "      --to stringArray   Recipient, repeat for a list\n"
            "      --url string       API base URL (default \"https://api.example/v1\")");
  // No options give an empty text. The lines above are likewise joined without a final newline, so
  // a caller has to end the block itself.
  EXPECT_EQ(optionLines({}), "");
}

// Each command brings in one feature of the pages: an example, a group, a hidden command, a use
// text with its own "[flags]". The handlers do nothing, since these tests read only help output;
// their presence matters because it makes a command runnable.
class HelpPageTest : public ::testing::Test {
 protected:
  HelpPageTest() {
    root.add({.use = "build --asset build.yml",
              .shortHelp = "Create builds",
              .example = "  tool build --asset b.yml\n",
              .options = {{.name = "asset", .help = "Manifest path", .defaultValue = "build.yml"},
                          {.name = "position",
                           .shorthand = 'p',
                           .type = OptionType::Int,
                           .help = "Gallery position"}},
              .args = noArgs(),
              .run = [](Invocation&) {}});
    Command& media = root.add({.use = "media", .shortHelp = "Manage media"});
    media.add({.use = "add <image>...", .shortHelp = "Add images", .run = [](Invocation&) {}});
    root.add({.use = "addchangelog",
              .shortHelp = "Append a changelog entry",
              .run = [](Invocation&) {}});
    root.add(
        {.use = "gendocs", .shortHelp = "Write pages", .hidden = true, .run = [](Invocation&) {}});
    // With neither a handler nor children this command can do nothing, and RootPage expects it to
    // be missing from the list of commands.
    root.add({.use = "empty", .shortHelp = "Nothing runs here"});
    root.add(
        {.use = "sync [flags] <dir>", .shortHelp = "Sync a directory", .run = [](Invocation&) {}});
  }

  // Searches the direct children of the given parent, or of the root when none is given. It
  // returns a reference into the tree, so its result may be passed on by address as the parent of
  // the next lookup.
  const Command& child(std::string_view name, const Command* parent = nullptr) {
    for (const auto& command : (parent ? *parent : root).children()) {
      if (command->name() == name) return *command;
    }
    // Throwing makes a misspelt name fail the test at once instead of comparing some other
    // command's page.
    throw std::out_of_range(std::string(name));
  }

  // The long help ends in a newline of its own, yet RootPage expects just one blank line after it,
  // so the page trims the text before adding its own spacing.
  Command root{.use = "tool",
               .shortHelp = "A tool",
               .longHelp = "Tool uploads things.\n\nMore text.\n",
               .version = "1.2.3",
               .persistentOptions = {
                   {.name = "json", .type = OptionType::Bool, .help = "Print the result as JSON"},
                   {.name = "url", .help = "API base URL", .defaultValue = "https://api.example"}}};
};

// Commands appear by name, not in the order they were added, together with "completion" and
// "help", which the fixture does not add. The longest name, "addchangelog", has 12 letters and
// sets the column: "build" is filled up to 12 and followed by one space.
TEST_F(HelpPageTest, RootPage) {
  test::Run run = test::runLine(root, {"--help"});
  EXPECT_EQ(run.out,
            "Tool uploads things.\n"
            "\n"
            "More text.\n"
            "\n"
            "Usage:\n"
            "  tool [command]\n"
            "\n"
            "Available Commands:\n"
            "  addchangelog Append a changelog entry\n"
            "  build        Create builds\n"
            "  completion   Write a shell completion script\n"
            "  help         Help about any command\n"
            "  media        Manage media\n"
            "  sync         Sync a directory\n"
            "\n"
            "Flags:\n"
            "  -h, --help         help for tool\n"
            "      --json         Print the result as JSON\n"
            "      --url string   API base URL (default \"https://api.example\")\n"
            "  -v, --version      version for tool\n"
            "\n"
            "Use \"tool [command] --help\" for more information about a command.\n");
}

// The root's persistent options move to "Global Flags" on a page below it, and each block aligns
// its help column on its own longest entry. The integer option has no default, so none is printed,
// and the example's final newline does not add a second blank line.
TEST_F(HelpPageTest, CommandPageWithExamplesAndGlobalFlags) {
  test::Run run = test::runLine(root, {"build", "-h"});
  EXPECT_EQ(run.out,
            "Create builds\n"
            "\n"
            "Usage:\n"
            "  tool build --asset build.yml [flags]\n"
            "\n"
            "Examples:\n"
            "  tool build --asset b.yml\n"
            "\n"
            "Flags:\n"
            "      --asset string   Manifest path (default \"build.yml\")\n"
            "  -h, --help           help for build\n"
            "  -p, --position int   Gallery position\n"
            "\n"
            "Global Flags:\n"
            "      --json         Print the result as JSON\n"
            "      --url string   API base URL (default \"https://api.example\")\n");
}

// The name column is at least 11 wide: "add" is filled up to 11 and followed by one space,
// although no name here is that long. A group without a handler shows only the "[command]" usage.
TEST_F(HelpPageTest, GroupPageBelowTheRoot) {
  test::Run run = test::runLine(root, {"media"});
  EXPECT_EQ(run.out,
            "Manage media\n"
            "\n"
            "Usage:\n"
            "  tool media [command]\n"
            "\n"
            "Available Commands:\n"
            "  add         Add images\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for media\n"
            "\n"
            "Global Flags:\n"
            "      --json         Print the result as JSON\n"
            "      --url string   API base URL (default \"https://api.example\")\n"
            "\n"
            "Use \"tool media [command] --help\" for more information about a command.\n");
}

TEST_F(HelpPageTest, UseLines) {
  // No line is run in this test, so nothing else has set up the parents that the full paths are
  // built from.
  linkParents(root);
  const Command& media = child("media");
  struct Case {
    // A reference keeps the case tied to the command inside the tree, where its parents can be
    // reached.
    const Command& command;
    std::string want;
  };
  // "[flags]" is appended unless the use text already contains it, as with "sync". The root gets
  // it too, although it has no handler and its help page prints "tool [command]" instead.
  const Case cases[] = {
      {child("build"), "tool build --asset build.yml [flags]"},
      {child("add", &media), "tool media add <image>... [flags]"},
      {child("sync"), "tool sync [flags] <dir>"},
      {root, "tool [flags]"},
  };
  for (const Case& c : cases) EXPECT_EQ(useLine(c.command), c.want);
}

TEST_F(HelpPageTest, LocalAndInheritedOptions) {
  linkParents(root);
  const Command& add = child("add", &child("media"));
  // The version option belongs to the root's help page only.
  EXPECT_EQ(names(localOptions(root)), (std::vector<std::string>{"help", "json", "url"}));
  EXPECT_TRUE(inheritedOptions(root).empty());
  EXPECT_EQ(names(localOptions(child("build"))),
            (std::vector<std::string>{"asset", "help", "position"}));
  EXPECT_EQ(names(inheritedOptions(add)), (std::vector<std::string>{"json", "url"}));

  // A nearer declaration hides an inherited one, and a declared -h keeps its letter.
  Command& own = root.add({.use = "own",
                           .options = {{.name = "url"}, {.name = "host", .shorthand = 'h'}},
                           .run = [](Invocation&) {}});
  // The declared "url" hides the root's, leaving only "json". The parents were linked before this
  // command was added, so add() must have linked it to the root itself.
  EXPECT_EQ(names(inheritedOptions(own)), (std::vector<std::string>{"json"}));
  Option help = helpOption(own);
  // Zero stands for no shorthand: "host" already uses the letter h, so help can be asked for only
  // by its long name.
  EXPECT_EQ(help.shorthand, 0);
  EXPECT_EQ(help.help, "help for own");
  // Here "-h x" gives "host" the value "x", and it is --help that brings up the page.
  EXPECT_EQ(test::runLine(root, {"own", "-h", "x", "--help"}).out, helpText(own));
}

}  // namespace
}  // namespace cli
