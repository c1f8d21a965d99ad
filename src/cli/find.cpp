/*
 * Splits a command line into the command it names and the words left over for that command,
 * without converting any value. findCommand walks down from the root and asks takesNextWord which
 * words are option values, so a value that happens to equal a subcommand's name is not followed.
 * checkStrayWord later judges the word that stopped the walk.
 */
#include "cli/find.h"

#include "cli/options.h"
#include "cli/suggestions.h"
#include "core/error.h"
#include "text/value_text.h"

namespace cli {
namespace {

const Command* childNamed(const Command& command, const std::string& name) {
  for (const std::unique_ptr<Command>& child : command.children()) {
    if (child->name() == name) return child.get();
  }
  return nullptr;
}

bool longTakesNextWord(const std::string& word, const std::vector<Option>& accepted) {
  // With "=" the value is already inside the word.
  if (word.find('=') != std::string::npos) return false;
  const Option* option = findByName(accepted, std::string_view(word).substr(2));
  return option != nullptr && takesValue(*option);
}

bool shortTakesNextWord(const std::string& word, const std::vector<Option>& accepted) {
  // If -v is a switch and -o takes a value, "-vo" claims the next word, but "-ov" does not: there
  // "v" is the value.
  for (size_t i = 1; i < word.size(); ++i) {
    const Option* option = findByShorthand(accepted, word[i]);
    if (option == nullptr) return false;
    bool last = i + 1 == word.size();
    if (!last && word[i + 1] == '=') return false;
    if (takesValue(*option)) return last;
  }
  return false;
}

}  // namespace

bool takesNextWord(const std::string& word, const std::vector<Option>& accepted) {
  if (word.size() < 2 || word[0] != '-') return false;
  if (word[1] == '-') return longTakesNextWord(word, accepted);
  return shortTakesNextWord(word, accepted);
}

// An unknown option is taken to have no value word: the parser rejects it
// anyway, and the word after it may well be the command the user meant.
Found findCommand(const Command& root, const std::vector<std::string>& words) {
  Found found{.command = &root};
  std::vector<Option> accepted = acceptedOptions(root);
  // Marks command words by position, so options written before a subcommand survive: "--json media
  // list x" leaves "--json" and "x" when media and list are commands.
  std::vector<bool> namesCommand(words.size(), false);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") break;
    if (word.starts_with('-')) {
      if (takesNextWord(word, accepted)) ++i;
      continue;
    }
    // An empty word cannot name a command; it stays in `rest` and the walk goes on.
    if (word.empty()) continue;
    const Command* child = childNamed(*found.command, word);
    if (child == nullptr) {
      found.stray = word;
      break;
    }
    found.command = child;
    namesCommand[i] = true;
    // Later words are judged by the options of the command just reached.
    accepted = acceptedOptions(*child);
  }
  for (size_t i = 0; i < words.size(); ++i) {
    if (!namesCommand[i]) found.rest.push_back(words[i]);
  }
  return found;
}

void checkStrayWord(const Found& found) {
  const Command& command = *found.command;
  if (!found.stray || command.args || command.children().empty()) {
    return;
  }
  throw gantrix::usageError("unknown command " + gantrix::quoted(*found.stray) + " for " +
                            gantrix::quoted(command.path()) +
                            suggestionText(suggestionsFor(command, *found.stray)));
}

}  // namespace cli
