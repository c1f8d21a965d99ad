// Answering a completion request from the same command model, option rules
// and command search the parser uses, so <TAB> offers exactly what a run of
// the line would accept.
#include <algorithm>
#include <optional>
#include <set>

#include "cli/completion.h"
#include "cli/find.h"
#include "cli/options.h"
#include "core/error.h"

namespace cli {
namespace {

// The words before the cursor, read as the parser would read them.
struct Typed {
  const Command* command = nullptr;
  bool groupStray = false;  // a word that names no subcommand of a group
  bool afterDashes = false;
  std::vector<std::string> positional{};
  std::set<std::string, std::less<>> given{};  // option names used so far
  // The option whose value the current word is. A copy: the accepted
  // options it was found among are gone once the line has been read.
  std::optional<Option> awaitingValue{};
};

// The option named by one word, and which options it uses on the way.
const Option* optionOfWord(const std::string& word, const std::vector<Option>& accepted,
                           std::set<std::string, std::less<>>& given) {
  if (word[1] == '-') {
    std::string_view name = std::string_view(word).substr(2);
    const Option* option = findByName(accepted, name.substr(0, name.find('=')));
    if (option != nullptr) given.insert(option->name);
    return option;
  }
  const Option* last = nullptr;
  for (size_t i = 1; i < word.size() && word[i] != '='; ++i) {
    last = findByShorthand(accepted, word[i]);
    if (last == nullptr) break;
    given.insert(last->name);
    if (takesValue(*last)) break;
  }
  return last;
}

Typed readTyped(const Command& root, const std::vector<std::string>& before) {
  Found found = findCommand(root, before);
  Typed typed{.command = found.command,
              .groupStray = found.stray.has_value() && !found.command->runnable()};
  std::vector<Option> accepted = acceptedOptions(*found.command);
  const std::vector<std::string>& rest = found.rest;
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& word = rest[i];
    if (typed.afterDashes || word.size() < 2 || word[0] != '-') {
      typed.positional.push_back(word);
    } else if (word == "--") {
      typed.afterDashes = true;
    } else {
      const Option* option = optionOfWord(word, accepted, typed.given);
      if (!takesNextWord(word, accepted)) continue;
      if (i + 1 == rest.size() && option != nullptr) typed.awaitingValue = *option;
      ++i;
    }
  }
  return typed;
}

// Help and completion texts are single lines; a stray newline or tab would
// break the answer's line format.
std::string oneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\t'; }, ' ');
  return text;
}

Completion valuesOf(const Option& option, std::string_view typed, const std::string& prefix) {
  Completion completion;
  if (option.choices.empty()) {
    completion.files = option.type == OptionType::Text || option.type == OptionType::TextList;
    return completion;
  }
  for (const std::string& choice : option.choices) {
    if (choice.starts_with(typed)) completion.candidates.push_back({prefix + choice});
  }
  return completion;
}

// Long forms only: they say what they do, and a list of both would show
// every option twice.
Completion optionNames(const Typed& typed, std::string_view current) {
  std::vector<Option> accepted = acceptedOptions(*typed.command);
  std::sort(accepted.begin(), accepted.end(),
            [](const Option& a, const Option& b) { return a.name < b.name; });
  Completion completion;
  for (const Option& option : accepted) {
    bool repeatable = option.type == OptionType::TextList;
    if (option.hidden || (typed.given.contains(option.name) && !repeatable)) continue;
    std::string word = "--" + option.name;
    if (word.starts_with(current)) completion.candidates.push_back({word, oneLine(option.help)});
  }
  return completion;
}

bool offered(const Command& command) {
  return command.available() || isHelpCommand(command);
}

Completion subcommandNames(const Command& command, std::string_view current) {
  Completion completion;
  for (const Command* child : childrenByName(command)) {
    if (offered(*child) && child->name().starts_with(current)) {
      completion.candidates.push_back({child->name(), oneLine(child->shortHelp)});
    }
  }
  return completion;
}

bool hasOfferedChildren(const Command& command) {
  return std::any_of(command.children().begin(), command.children().end(),
                     [](const std::unique_ptr<Command>& child) { return offered(*child); });
}

// "help media <TAB>" completes the path of the command to explain.
Completion helpTopics(const Command& root, const Typed& typed, std::string_view current) {
  const Command* topic = &root;
  for (const std::string& word : typed.positional) {
    const Command* next = nullptr;
    for (const std::unique_ptr<Command>& child : topic->children()) {
      if (child->name() == word && offered(*child)) next = child.get();
    }
    if (next == nullptr) return {};
    topic = next;
  }
  return subcommandNames(*topic, current);
}

// The argument rule decides whether one more positional word may follow.
bool admitsAnotherArgument(const Command& command, size_t count) {
  if (!command.runnable()) return false;
  if (!command.args) return true;
  try {
    command.args(command, std::vector<std::string>(count + 1));
    return true;
  } catch (const gantrix::Error&) {
    return false;
  }
}

Completion positionalWord(const Command& root, const Typed& typed, std::string_view current) {
  const Command& command = *typed.command;
  if (typed.groupStray) return {};
  if (isHelpCommand(command)) return helpTopics(root, typed, current);
  if (typed.positional.empty() && !typed.afterDashes && hasOfferedChildren(command)) {
    return subcommandNames(command, current);
  }
  if (admitsAnotherArgument(command, typed.positional.size())) return {.files = true};
  // Nothing positional fits: show what can still be said, the options.
  if (current.empty() && !typed.afterDashes) return optionNames(typed, current);
  return {};
}

}  // namespace

Completion complete(const Command& root, const std::vector<std::string>& words) {
  std::string current = words.empty() ? "" : words.back();
  std::vector<std::string> before(words.begin(), words.end() - (words.empty() ? 0 : 1));
  Typed typed = readTyped(root, before);
  if (typed.awaitingValue) return valuesOf(*typed.awaitingValue, current, "");
  if (typed.afterDashes || current.size() < 1 || current[0] != '-') {
    return positionalWord(root, typed, current);
  }
  size_t equals = current.find('=');
  if (current.starts_with("--") && equals != std::string::npos) {
    std::vector<Option> accepted = acceptedOptions(*typed.command);
    const Option* option = findByName(accepted, std::string_view(current).substr(2, equals - 2));
    if (option == nullptr || !takesValue(*option)) return {};
    return valuesOf(*option, std::string_view(current).substr(equals + 1),
                    current.substr(0, equals + 1));
  }
  return optionNames(typed, current);
}

std::string completionAnswer(const Completion& completion) {
  std::string answer = completion.files ? "files\n" : "words\n";
  for (const Candidate& candidate : completion.candidates) {
    answer += candidate.value;
    if (!candidate.description.empty()) answer += "\t" + candidate.description;
    answer += "\n";
  }
  return answer;
}

}  // namespace cli
