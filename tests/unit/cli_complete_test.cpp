// Completion requests answered from the command model: what <TAB> offers
// after each kind of partial line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/completion.h"
#include "cli_test_support.h"

namespace cli {
namespace {

Command sampleTree() {
  Command root{.use = "tool",
               .persistentOptions = {{.name = "json", .type = OptionType::Bool, .help = "JSON"},
                                     {.name = "url", .help = "Base URL"}}};
  Command& media = root.add({.use = "media", .shortHelp = "Images"});
  // Completion reads only the command model, so the handlers can do nothing.
  auto ignore = [](Invocation&) {};
  // The limits matter here: with at most two arguments, a third word can no longer be an image,
  // and the answer changes from file names to options.
  media.add({.use = "add <image>...",
             .shortHelp = "Add images",
             .options = {{.name = "position", .type = OptionType::Int, .help = "Index"}},
             .args = rangeArgs(1, 2),
             .run = ignore});
  media.add({.use = "move <uid>",
             .shortHelp = "Move one",
             .options = {{.name = "to", .type = OptionType::Int, .help = "Index"}},
             .args = exactArgs(1),
             .run = ignore});
  // Each option covers one kind of answer: choices in a declared order that is not alphabetical, a
  // shorthand, a list that may repeat, and a hidden one. The line break in the short help is there
  // for the answer-line test.
  root.add({.use = "list",
            .shortHelp = "List\nthings",
            .options = {{.name = "os", .help = "OS", .choices = {"windows", "macos"}},
                        {.name = "name", .shorthand = 'n', .help = "Name", .choices = {"a", "b"}},
                        {.name = "tag", .type = OptionType::TextList, .help = "Tag"},
                        {.name = "secret", .help = "Hidden", .hidden = true}},
            .args = noArgs(),
            .run = ignore});
  root.add({.use = "internal", .shortHelp = "Hidden", .hidden = true, .run = ignore});
  linkParents(root);
  // The help and completion commands added here are part of the expected top-level candidates.
  addHelpCommand(root);
  addCompletionCommands(root);
  return root;
}

// "files" for a file-name answer, else the candidates' values in order.
std::string offered(const Completion& completion) {
  if (completion.files) return "files";
  std::vector<std::string> values;
  for (const Candidate& candidate : completion.candidates) values.push_back(candidate.value);
  return test::joined(values);
}

TEST(CompleteTest, OffersWhatTheParserWouldAccept) {
  const Command root = sampleTree();
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  // The last word is the one being completed, and an empty one means the cursor stands after a
  // space. For "--os=w" the candidate repeats the "--os=" part, since it replaces the whole word.
  // After "media add" with both images given, --position is left out as already used, while --json
  // and --url come from the root's persistent options.
  const std::vector<Case> cases = {
      {{""}, "completion help list media"},  // hidden commands left out
      {{"me"}, "media"},
      {{"media", ""}, "add move"},
      {{"help", "me"}, "media"},
      {{"help", "media", "m"}, "move"},
      {{"list", "--o"}, "--os"},
      {{"list", "--os", ""}, "windows macos"},  // declared order
      {{"list", "--os", "m"}, "macos"},
      {{"list", "--os=w"}, "--os=windows"},
      {{"list", "-n", ""}, "a b"},
      {{"list", "--json", "--"}, "--help --name --os --tag --url"},  // used once, hidden left out
      {{"list", "--tag", "x", "--t"}, "--tag"},                      // a list may repeat
      {{"list", "--url", ""}, "files"},
      {{"list", "--url=x", ""}, "--help --json --name --os --tag"},  // no argument fits: options
      {{"media", "add", ""}, "files"},
      {{"media", "add", "--position", "1", "a", "b", ""}, "--help --json --url"},
      {{"media", "move", "--to", ""}, ""},  // a number: nothing to offer
      {{"media", "bogus", ""}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offered(complete(root, c.words)), c.expected) << test::joined(c.words);
  }
}

TEST(CompleteTest, AnswerLinesCarryOneLineDescriptions) {
  const Command root = sampleTree();
  // A tab separates value and description and each candidate takes one line, so the line break
  // inside "List\nthings" has to become a space. Choices have no description and therefore no tab.
  EXPECT_EQ(completionAnswer(complete(root, {"l"})), "words\nlist\tList things\n");
  EXPECT_EQ(completionAnswer(complete(root, {"list", "--os", "w"})), "words\nwindows\n");
  EXPECT_EQ(completionAnswer(complete(root, {"media", "add", "x"})), "files\n");
}

TEST(CompleteTest, RequestCommandAnswersThroughExecute) {
  Command root = sampleTree();
  // The "--" keeps the words after it, such as --os, from being read as options of __complete
  // itself. The empty last word must survive the trip, as it is what asks for all the values of
  // --os.
  test::Run run = test::runLine(root, {"__complete", "--", "list", "--os", ""});
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(run.out, "words\nwindows\nmacos\n");
}

}  // namespace
}  // namespace cli
