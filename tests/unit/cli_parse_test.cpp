// Finding the command and reading its options, driven through execute().
#include <gtest/gtest.h>

#include <map>

#include "cli/command.h"
#include "cli_test_support.h"

namespace cli {
namespace {

using test::joined;
using test::runLine;

// All commands share one kind of handler, which notes what ran, while the option values are read
// from the outcome of the run. Together they show how a line was split into command, arguments and
// options.
class ParseTest : public ::testing::Test {
 protected:
  ParseTest() {
    // Covers each option type, with and without a shorthand. The command has no argument rule, so
    // a word wrongly taken for an argument shows up in the recorded text instead of failing the
    // run.
    root.add({.use = "set",
              .options = {{.name = "name", .shorthand = 'n'},
                          {.name = "force", .shorthand = 'f', .type = OptionType::Bool},
                          {.name = "count", .shorthand = 'c', .type = OptionType::Int},
                          {.name = "size", .type = OptionType::Int64},
                          {.name = "tag", .shorthand = 't', .type = OptionType::TextList}},
              .run = record()});
    Command& media = root.add({.use = "media"});
    media.add({.use = "add <image>...",
               .options = {{.name = "position", .type = OptionType::Int}},
               .run = record()});
  }

  // Records the path and positional arguments of the command that ran.
  Handler record() {
    // The brackets keep a run without arguments, "tool set []", apart from no run at all, which
    // leaves the text empty. Each run overwrites the text.
    return [this](Invocation& invocation) {
      ran = invocation.command.path() + " [" + joined(invocation.args) + "]";
    };
  }

  Command root{
      .use = "tool",
      .version = "1.0",
      .persistentOptions = {{.name = "json", .type = OptionType::Bool},
                            {.name = "url", .shorthand = 'u', .defaultValue = "http://store"}}};
  std::string ran;
};

TEST_F(ParseTest, FindsTheCommandAndReadsEveryOptionForm) {
  struct Case {
    std::vector<std::string> args;
    std::string ran;
    std::map<std::string, std::string> options;  // read back with text()
  };
  // Letters in one word are read from left to right: in "-fc3" the boolean f takes no value, so c
  // is read as the next option and the remaining "3" is its value. A long option splits at its
  // first "=", so "--name=a=b" yields "a=b". An option that needs a value takes the next word even
  // when it begins with a dash, as in "--count -5".
  const Case cases[] = {
      {{"set", "--name", "a", "x"}, "tool set [x]", {{"name", "a"}}},
      {{"set", "--name=a=b"}, "tool set []", {{"name", "a=b"}}},
      {{"set", "--name="}, "tool set []", {{"name", ""}}},
      {{"set", "-n", "a"}, "tool set []", {{"name", "a"}}},
      {{"set", "-na"}, "tool set []", {{"name", "a"}}},
      {{"set", "-n=a"}, "tool set []", {{"name", "a"}}},
      {{"set", "--force"}, "tool set []", {{"force", "true"}}},
      {{"set", "--force=false"}, "tool set []", {{"force", "false"}}},
      {{"set", "--force=T"}, "tool set []", {{"force", "true"}}},
      // A boolean never takes the next word as its value.
      {{"set", "--force", "false"}, "tool set [false]", {{"force", "true"}}},
      {{"set", "-fc", "3"}, "tool set []", {{"force", "true"}, {"count", "3"}}},
      {{"set", "-fc3"}, "tool set []", {{"force", "true"}, {"count", "3"}}},
      {{"set", "-f=false"}, "tool set []", {{"force", "false"}}},
      {{"set", "--count", "-5"}, "tool set []", {{"count", "-5"}}},
      {{"set", "--count=+7"}, "tool set []", {{"count", "7"}}},
      {{"set", "--count", "08"}, "tool set []", {{"count", "8"}}},
      {{"set", "--size", "9000000000"}, "tool set []", {{"size", "9000000000"}}},
      {{"set", "--", "--name", "-x"}, "tool set [--name -x]", {{"name", ""}}},
      {{"set", "-", "a"}, "tool set [- a]", {}},
      {{"set"}, "tool set []", {{"url", "http://store"}, {"json", "false"}, {"count", "0"}}},
      // Persistent options stand anywhere, before or after the command names.
      {{"--json", "set"}, "tool set []", {{"json", "true"}}},
      {{"set", "--json"}, "tool set []", {{"json", "true"}}},
      {{"media", "--json", "add", "x"}, "tool media add [x]", {{"json", "true"}}},
      {{"media", "add", "x", "--position", "2"}, "tool media add [x]", {{"position", "2"}}},
      // The value of an option is never read as a command name.
      {{"--url", "set", "set", "y"}, "tool set [y]", {{"url", "set"}}},
      {{"--url=media", "set"}, "tool set []", {{"url", "media"}}},
      {{"-u", "set", "set"}, "tool set []", {{"url", "set"}}},
      {{"-uset", "set"}, "tool set []", {{"url", "set"}}},
      // A word after "--" names no command, so the group shows its help.
      {{"media", "--", "add"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.args));
    // Without clearing, the last case, which only prints help, would still see the command
    // recorded by the case before it.
    ran.clear();
    test::Run run = runLine(root, c.args);
    ASSERT_EQ(run.error(), "");
    EXPECT_EQ(ran, c.ran);
    // text() returns the parsed value rather than the typed word: "+7" reads back as "7", "08" as
    // the decimal "8" and "T" as "true".
    for (const auto& [name, value] : c.options) EXPECT_EQ(run.outcome.options.text(name), value);
  }
}

TEST_F(ParseTest, ListOptionKeepsEachUseWhole) {
  root.add({.use = "label",
            .options = {{.name = "to", .type = OptionType::TextList, .defaultValue = "me"}},
            .run = record()});
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> want;
  };
  // Commas do not split a value, so "a,b" stays one entry. An empty value counts as a use as well:
  // it replaces "me" with a list holding one empty text, not with an empty list.
  const Case cases[] = {
      {{"label"}, {"me"}},
      // The first use replaces the default instead of adding to it.
      {{"label", "--to", "a,b", "--to=c"}, {"a,b", "c"}},
      {{"label", "--to", ""}, {""}},
  };
  for (const Case& c : cases) {
    test::Run run = runLine(root, c.args);
    ASSERT_EQ(run.error(), "") << joined(c.args);
    EXPECT_EQ(run.outcome.options.list("to"), c.want) << joined(c.args);
  }
}

TEST_F(ParseTest, BadOptionWordsFailWithTheParserText) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // In "-fzq" the f has been read by the time z fails, so the message shows only the rest, "-zq".
  // The numbers lie one above the largest 32-bit and 64-bit signed values, 2147483647 and
  // 9223372036854775807. Messages name the shorthand and the long form where both exist, and
  // "--size" alone where there is no shorthand.
  const Case cases[] = {
      {{"set", "--nope"}, "unknown flag: --nope"},
      {{"set", "--nope=1"}, "unknown flag: --nope"},
      {{"--nope", "set"}, "unknown flag: --nope"},
      {{"set", "-z"}, "unknown shorthand flag: 'z' in -z"},
      {{"set", "-fzq"}, "unknown shorthand flag: 'z' in -zq"},
      {{"set", "---x"}, "bad flag syntax: ---x"},
      {{"set", "--=x"}, "bad flag syntax: --=x"},
      {{"set", "--name"}, "flag needs an argument: --name"},
      {{"set", "-n"}, "flag needs an argument: 'n' in -n"},
      {{"set", "-fn"}, "flag needs an argument: 'n' in -n"},
      {{"set", "--count", "x"},
       R"(invalid argument "x" for "-c, --count" flag: parsing "x": invalid syntax)"},
      {{"set", "--count="},
       R"(invalid argument "" for "-c, --count" flag: parsing "": invalid syntax)"},
      {{"set", "--count", "0x10"},
       R"(invalid argument "0x10" for "-c, --count" flag: parsing "0x10": invalid syntax)"},
      {{"set", "--count", "2147483648"},
       R"(invalid argument "2147483648" for "-c, --count" flag: parsing "2147483648": value out of range)"},
      {{"set", "--size", "9223372036854775808"},
       R"(invalid argument "9223372036854775808" for "--size" flag: parsing "9223372036854775808": value out of range)"},
      {{"set", "--force=yes"},
       R"(invalid argument "yes" for "-f, --force" flag: parsing "yes": invalid syntax)"},
      // Only the root knows --version.
      {{"set", "--version"}, "unknown flag: --version"},
  };
  for (const Case& c : cases) {
    test::Run run = runLine(root, c.args);
    EXPECT_EQ(run.error(), c.error) << joined(c.args);
    // The text is not cleared between cases because no line may reach a handler; one that did
    // would fail here.
    EXPECT_EQ(ran, "") << joined(c.args);
  }
}

TEST_F(ParseTest, ValuesReadBeforeAnErrorStayVisible) {
  // Words are read from left to right up to the first error. "--json" and "--count 1" come before
  // "--nope" and keep their values, while "--name x" after it is never read.
  test::Run early = runLine(root, {"--json", "set", "--count", "1", "--nope", "--name", "x"});
  EXPECT_EQ(early.error(), "unknown flag: --nope");
  EXPECT_TRUE(early.outcome.options.boolean("json"));
  EXPECT_EQ(early.outcome.options.integer("count"), 1);
  EXPECT_FALSE(early.outcome.options.changed("name"));

  // The same persistent option placed after the bad word keeps its default.
  test::Run late = runLine(root, {"set", "--nope", "--json"});
  EXPECT_FALSE(late.outcome.options.boolean("json"));
}

TEST_F(ParseTest, OptionsAreReadWithTheirOwnTypes) {
  test::Run run = runLine(root, {"set", "-c", "-3", "--size", "-9000000000", "--force"});
  ASSERT_EQ(run.error(), "");
  const OptionValues& options = run.outcome.options;
  EXPECT_EQ(options.integer("count"), -3);
  // int64() also accepts the narrower integer type. The reverse is refused: integer() throws for
  // "size" below, since such a value may not fit.
  EXPECT_EQ(options.int64("count"), -3);
  EXPECT_EQ(options.int64("size"), -9000000000);
  EXPECT_TRUE(options.boolean("force"));
  EXPECT_TRUE(options.changed("force"));
  EXPECT_FALSE(options.changed("name"));
  // has() asks whether the command knows an option, changed() whether the line set it. "url" comes
  // from the root and is known without being given, while "position" belongs to "media add" and is
  // unknown here.
  EXPECT_TRUE(options.has("url"));
  EXPECT_FALSE(options.has("position"));
  // Asking for an option the command lacks, or with the wrong type, is a bug
  // in the caller and must not pass silently.
  EXPECT_THROW(options.text("position"), std::logic_error);
  EXPECT_THROW(options.integer("size"), std::logic_error);
  EXPECT_THROW(options.boolean("name"), std::logic_error);
  EXPECT_THROW(options.list("name"), std::logic_error);
}

}  // namespace
}  // namespace cli
