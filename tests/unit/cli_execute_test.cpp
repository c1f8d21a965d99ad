// The order of a run: finding, options, help and version, the argument rule,
// required options and the handler.
#include <gtest/gtest.h>

#include "cli/command.h"
#include "cli_test_support.h"

namespace cli {
namespace {

using test::joined;
using test::runLine;

// Carries a code besides its text, so a test can tell that the same exception came back and not
// just its message.
struct HandlerFailure : std::exception {
  explicit HandlerFailure(int code) : code(code) {}
  const char* what() const noexcept override { return "handler failed"; }
  int code;
};

// The hook and the handlers write to one log, so a test sees both what ran and in which order.
// GoogleTest builds a new fixture for each test, so commands or handlers that a test adds to root
// do not reach the others.
class ExecuteTest : public ::testing::Test {
 protected:
  ExecuteTest() {
    root.add({.use = "info", .shortHelp = "Show info", .args = noArgs(), .run = record("info")});
    root.add({.use = "init", .shortHelp = "Start", .run = record("init")});
    // Without a handler this is a group: alone it prints its help page, and a word that names none
    // of its children is an error, not an argument.
    Command& media = root.add({.use = "media", .shortHelp = "Manage media"});
    media.add({.use = "add <image>...", .args = rangeArgs(1, 3), .run = record("add")});
    media.add({.use = "order <uid>...", .args = minimumArgs(1), .run = record("order")});
    media.add({.use = "move <uid>", .args = exactArgs(1), .run = record("move")});
    // The options are declared as "to", then "from", which lets the required-option test show that
    // the message does not follow the order of declaration.
    root.add({.use = "deploy <dir>",
              .options = {{.name = "to", .required = true}, {.name = "from", .required = true}},
              .args = exactArgs(1),
              .run = record("deploy")});
    root.add({.use = "secret", .hidden = true, .run = record("secret")});
    root.add({.use = "fail", .run = [](Invocation&) { throw HandlerFailure(7); }});
  }

  Handler record(std::string name) {
    // The name is captured by value because the handler outlives this call. The captured this ties
    // the handler to the fixture whose log it fills.
    return [this, name](Invocation& invocation) {
      log.push_back(name + "(" + joined(invocation.args) + ")");
    };
  }

  test::Run run(const std::vector<std::string>& args) {
    // The log is not cleared here, so tests that loop over cases and compare it clear it before
    // each run.
    return runLine(root, args, [this] { log.push_back("initialize"); });
  }

  // Walks down from root one name at a time: {"media", "add"} goes to media and then to its child.
  // An empty list gives root, and a name without a match leaves the command reached so far.
  const Command& command(const std::vector<std::string>& names) {
    const Command* found = &root;
    for (const std::string& name : names) {
      for (const auto& child : found->children()) {
        if (child->name() == name) found = child.get();
      }
    }
    return *found;
  }

  // Because json is persistent it is accepted before the command's name and after it, as in
  // "--json media" and "media add a --json".
  Command root{.use = "tool",
               .shortHelp = "A tool",
               .version = "1.2.3",
               .persistentOptions = {{.name = "json", .type = OptionType::Bool}}};
  std::vector<std::string> log;
};

TEST_F(ExecuteTest, UnknownCommandOfAGroupFailsWithSuggestions) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Suggestions ignore how close each one is: "inot" is one edit from init and two from info, yet
  // info comes first. When several words are unknown, as in "media bogus x", the first is the one
  // reported.
  const Case cases[] = {
      {{"x"}, R"(unknown command "x" for "tool")"},
      // What is not printable text reaches the terminal escaped.
      {{"x\xff\x1b[2J"}, R"(unknown command "x\xff\x1b[2J" for "tool")"},
      {{"medai"}, "unknown command \"medai\" for \"tool\"\n\nDid you mean this?\n\tmedia\n"},
      {{"MEDIA"}, "unknown command \"MEDIA\" for \"tool\"\n\nDid you mean this?\n\tmedia\n"},
      {{"deplo"}, "unknown command \"deplo\" for \"tool\"\n\nDid you mean this?\n\tdeploy\n"},
      {{"inot"}, "unknown command \"inot\" for \"tool\"\n\nDid you mean this?\n\tinfo\n\tinit\n"},
      {{"hepl"}, "unknown command \"hepl\" for \"tool\"\n\nDid you mean this?\n\thelp\n"},
      // Hidden commands run by name but are never suggested.
      {{"secre"}, R"(unknown command "secre" for "tool")"},
      // Found before any option is read, --help included.
      {{"--json", "medai", "--help"},
       "unknown command \"medai\" for \"tool\"\n\nDid you mean this?\n\tmedia\n"},
      {{"help", "x"}, R"(unknown command "x" for "tool")"},
      // Below the root a group fails the same way, naming its own path.
      {{"media", "bogus", "x"}, R"(unknown command "bogus" for "tool media")"},
      {{"media", "ad"}, "unknown command \"ad\" for \"tool media\"\n\nDid you mean this?\n\tadd\n"},
      {{"--json", "media", "lsit", "--help"}, R"(unknown command "lsit" for "tool media")"},
      {{"help", "media", "ordr"},
       "unknown command \"ordr\" for \"tool media\"\n\nDid you mean this?\n\torder\n"},
  };
  for (const Case& c : cases) {
    test::Run result = run(c.args);
    EXPECT_EQ(result.error(), c.error) << joined(c.args);
    EXPECT_EQ(result.out, "") << joined(c.args);
  }
}

TEST_F(ExecuteTest, UnknownCommandLeavesOptionsAtTheirDefaults) {
  // The option stands before the bad word and still reads false. Looking up "medai" fails first,
  // so its value never reaches outcome.options.
  test::Run result = run({"--json", "medai"});
  ASSERT_NE(result.error(), "");
  EXPECT_FALSE(result.outcome.options.boolean("json"));
}

TEST_F(ExecuteTest, HelpAndGroupsPrintTheHelpPageAndSucceed) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> page;  // the command whose help is printed
  };
  // Several lines would fail without the help option: info takes no arguments, "media add" takes
  // at most three, and deploy lacks its directory and both required options. Help is answered
  // before any of these rules is applied.
  const Case cases[] = {
      {{}, {}},
      {{"media"}, {"media"}},
      {{"--json", "media"}, {"media"}},
      {{"info", "-h"}, {"info"}},
      {{"--help", "info", "extra"}, {"info"}},
      {{"media", "add", "--help", "a", "b", "c", "d"}, {"media", "add"}},
      {{"deploy", "-h"}, {"deploy"}},
      {{"help"}, {}},
      {{"help", "media", "add"}, {"media", "add"}},
      {{"help", "--json", "media"}, {"media"}},
      {{"help", "help"}, {"help"}},
      {{"secret", "--help"}, {"secret"}},
      // Help wins over version.
      {{"-v", "-h"}, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    test::Run result = run(c.args);
    EXPECT_EQ(result.error(), "") << joined(c.args);
    EXPECT_EQ(result.out, helpText(command(c.page))) << joined(c.args);
    EXPECT_EQ(result.err, "") << joined(c.args);
    EXPECT_TRUE(log.empty()) << joined(c.args);
  }
}

TEST_F(ExecuteTest, VersionOnlyOnARootThatHasOne) {
  for (std::string option : {"--version", "-v", "--version=true"}) {
    test::Run result = run({option});
    EXPECT_EQ(result.error(), "") << option;
    EXPECT_EQ(result.out, "tool version 1.2.3\n") << option;
  }
  // The version option belongs to the root alone and, unlike json, is not passed down to info.
  EXPECT_EQ(run({"info", "-v"}).error(), "unknown shorthand flag: 'v' in -v");

  Command plain{.use = "plain", .run = [](Invocation&) {}};
  EXPECT_EQ(runLine(plain, {"--version"}).error(), "unknown flag: --version");
}

TEST_F(ExecuteTest, VersionHandlerSeesTheParsedOptions) {
  // With showVersion set, its output replaces the "tool version 1.2.3" line.
  root.showVersion = [](Invocation& invocation) {
    invocation.out << (invocation.options.boolean("json") ? "{json}\n" : "text\n");
  };
  EXPECT_EQ(run({"--version"}).out, "text\n");
  EXPECT_EQ(run({"--json", "-v"}).out, "{json}\n");
  // The whole line is parsed before the version is shown, so an option after --version counts as
  // well.
  EXPECT_EQ(run({"--version", "--json"}).out, "{json}\n");
  // Neither the settings hook nor a handler runs for it.
  EXPECT_TRUE(log.empty());
}

TEST_F(ExecuteTest, ArgumentRules) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when the handler runs
  };
  // The counts lie on both sides of each limit; for add, which takes 1 to 3, they are 0, 1, 3 and
  // 4. A command without arguments reports the first extra word as an unknown command instead of
  // giving a count.
  const Case cases[] = {
      {{"info"}, ""},
      {{"info", "extra", "more"}, R"(unknown command "extra" for "tool info")"},
      {{"info", "a\"b\n"}, R"(unknown command "a\"b\n" for "tool info")"},
      {{"media", "add"}, "accepts between 1 and 3 arg(s), received 0"},
      {{"media", "add", "a"}, ""},
      {{"media", "add", "a", "b", "c"}, ""},
      {{"media", "add", "a", "b", "c", "d"}, "accepts between 1 and 3 arg(s), received 4"},
      {{"media", "order"}, "requires at least 1 arg(s), only received 0"},
      {{"media", "order", "a", "b", "c", "d", "e"}, ""},
      {{"media", "move"}, "accepts 1 arg(s), received 0"},
      {{"media", "move", "a"}, ""},
      {{"media", "move", "a", "b"}, "accepts 1 arg(s), received 2"},
      // A command with a handler and no rule takes anything.
      {{"init", "a", "b"}, ""},
  };
  for (const Case& c : cases) {
    log.clear();
    test::Run result = run(c.args);
    EXPECT_EQ(result.error(), c.error) << joined(c.args);
    // A run that passes logs "initialize" and the handler. A rejected one still logs "initialize",
    // because that hook runs before the argument rule.
    EXPECT_EQ(log.size(), c.error.empty() ? 2u : 1u) << joined(c.args);
  }
}

TEST_F(ExecuteTest, RequiredOptionsAreCheckedAfterTheArgumentRule) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The first line breaks both rules, with no directory and no options, and only the argument rule
  // is reported.
  const Case cases[] = {
      {{"deploy"}, "accepts 1 arg(s), received 0"},
      {{"deploy", "dir"}, R"(required flag(s) "from", "to" not set)"},
      {{"deploy", "dir", "--from", "a"}, R"(required flag(s) "to" not set)"},
      // Given counts, even with an empty value.
      {{"deploy", "dir", "--from=", "--to", "b"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.args).error(), c.error) << joined(c.args);
}

TEST_F(ExecuteTest, InitializeRunsOnlyWhenAHandlerIsAboutToBeChecked) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> log;
  };
  // A bad option such as --nope stops the run before the hook, while a wrong argument count or a
  // missing required option is found only after it.
  const Case cases[] = {
      {{"info"}, {"initialize", "info()"}},
      {{"info", "x"}, {"initialize"}},
      {{"deploy", "d"}, {"initialize"}},
      {{"media", "add", "a", "--json"}, {"initialize", "add(a)"}},
      {{"info", "--nope"}, {}},
      {{"info", "--help"}, {}},
      {{"help", "info"}, {}},
      {{"--version"}, {}},
      {{"media"}, {}},
      {{"medai"}, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    run(c.args);
    EXPECT_EQ(log, c.log) << joined(c.args);
  }
}

TEST_F(ExecuteTest, FailuresOfHandlerAndInitializeComeBackUnchanged) {
  test::Run result = run({"fail"});
  // Must stop the test when there is no error, because rethrowing a null exception_ptr is
  // undefined.
  ASSERT_TRUE(result.outcome.error);
  try {
    std::rethrow_exception(result.outcome.error);
  } catch (const HandlerFailure& failure) {
    EXPECT_EQ(failure.code, 7);
  }

  // Calls runLine directly because run() always passes the hook that logs, and this case needs one
  // that throws.
  test::Run early = runLine(root, {"info"}, [] { throw std::range_error("no settings"); });
  EXPECT_EQ(early.error(), "no settings");
}

TEST_F(ExecuteTest, HandlerGetsItsArgumentsOptionsAndStreams) {
  root.add({.use = "echo",
            .options = {{.name = "to", .defaultValue = "x"}},
            .run = [](Invocation& invocation) {
              invocation.out << invocation.command.path() << ":" << joined(invocation.args) << ":"
                             << invocation.options.text("to") << invocation.options.boolean("json");
              invocation.err << "note";
            }});
  // The option --to takes "y" as its value, so only "a" and "b" remain as arguments although
  // options stand between them. The true flag prints as 1 right after the text, which gives "y1".
  test::Run result = run({"echo", "a", "--to", "y", "b", "--json"});
  EXPECT_EQ(result.out, "tool echo:a b:y1");
  EXPECT_EQ(result.err, "note");
}

// Trees are built by value in functions and moved around; paths must follow.
Command movedTree() {
  // Every command here is a local that is moved into its parent, and the root is moved once more.
  // A parent pointer kept from add() would point to an object that no longer exists.
  Command leaf{.use = "leaf", .args = noArgs(), .run = [](Invocation&) {}};
  Command group{.use = "group"};
  group.add(std::move(leaf));
  Command root{.use = "app"};
  root.add(std::move(group));
  Command moved = std::move(root);
  return moved;
}

TEST(CommandTreeTest, PathsSurviveMovesOfTheTree) {
  Command root = movedTree();
  // path() climbs through the parents, so they must be linked again once the tree has reached its
  // final place.
  linkParents(root);
  EXPECT_EQ(root.children()[0]->children()[0]->path(), "app group leaf");

  // This move makes the links stale again. The test does not call linkParents this time, so the
  // run itself has to produce the right path in its message.
  Command again = std::move(root);
  EXPECT_EQ(runLine(again, {"group", "leaf", "x"}).error(),
            R"(unknown command "x" for "app group leaf")");
}

}  // namespace
}  // namespace cli
