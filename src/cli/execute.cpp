#include "cli/command.h"

#include <algorithm>

#include "cli/completion.h"
#include "cli/find.h"
#include "cli/options.h"
#include "cli/parse.h"
#include "core/error.h"
#include "text/secret_scrub.h"

namespace cli {
namespace {

void runHelpCommand(Invocation& invocation) {
  Found found = findCommand(*invocation.command.parent(), invocation.args);
  // An unknown topic fails like the same mistake without "help" would.
  checkStrayWord(found);
  invocation.out << helpText(*found.command);
}

std::string quotedList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "\"" : "\", \"") + name;
  return text + "\"";
}

void checkRequiredOptions(const std::vector<Option>& accepted, const OptionValues& values) {
  std::vector<std::string> missing;
  for (const Option& option : accepted) {
    if (option.required && !values.changed(option.name)) missing.push_back(option.name);
  }
  if (missing.empty()) return;
  std::sort(missing.begin(), missing.end());
  throw gantrix::usageError("required flag(s) " + quotedList(missing) + " not set");
}

// A command may declare its own --help of another type; then it is not ours.
bool helpAsked(const std::vector<Option>& accepted, const OptionValues& values) {
  const Option* help = findByName(accepted, "help");
  return help != nullptr && help->type == OptionType::Bool && values.boolean("help");
}

bool versionAsked(const Command& command, const OptionValues& values) {
  return acceptsVersion(command) && values.boolean("version");
}

// The words of the command line that may be a secret: the value of a secret
// option, and the first plain word after one, which is a value when the user
// gave one to a flag that takes none, or put a space for the "=".
std::vector<std::string> secretWords(const Command& command, const std::vector<Option>& accepted,
                                     const std::vector<std::string>& args) {
  std::vector<std::string> words;
  // A command's own name after the flag ("--secret-stdin builds list") is
  // none, and blanking it would garble the message that names the command.
  auto commandName = [&command](const std::string& word) {
    for (const Command* on = &command; on != nullptr; on = on->parent())
      if (on->name() == word) return true;
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") break;
    if (!word.starts_with("--")) continue;
    size_t equals = word.find('=');
    const Option* option = findByName(accepted, std::string_view(word).substr(2, equals - 2));
    if (option == nullptr || !option->secret) continue;
    if (equals != std::string::npos) words.push_back(word.substr(equals + 1));
    if (equals == std::string::npos && takesValue(*option) && i + 1 < args.size())
      words.push_back(args[++i]);
    if (i + 1 < args.size() && !args[i + 1].starts_with("-") && !commandName(args[i + 1]))
      words.push_back(args[i + 1]);
  }
  return words;
}

// A refusal of the command line, with the secret words taken out.
std::exception_ptr withoutSecrets(std::exception_ptr failure,
                                  const std::vector<std::string>& words) {
  try {
    std::rethrow_exception(failure);
  } catch (const gantrix::Error& error) {
    std::string text = gantrix::scrubSecrets(error.text(), words);
    if (error.isService() || text == error.text()) return failure;
    return std::make_exception_ptr(gantrix::Error(error.kind(), std::move(text)));
  } catch (...) {
    return failure;
  }
}

void showVersion(const Command& command, std::vector<std::string> args, const OptionValues& options,
                 Streams streams) {
  if (!command.showVersion) {
    streams.out << command.name() << " version " << command.version << "\n";
    return;
  }
  Invocation invocation{command, std::move(args), options, streams.in, streams.out, streams.err};
  command.showVersion(invocation);
}

// Everything after finding the command; `outcome.options` fills as it goes.
// `handing` turns true as the handler gets the run: what fails from then on
// is the handler's, not the command line's.
void runFound(const Found& found, Streams streams, const std::function<void()>& initialize,
              Outcome& outcome, bool& handing) {
  const Command& command = *found.command;
  std::vector<Option> accepted = acceptedOptions(command);
  std::vector<std::string> args = parseOptions(accepted, found.rest, outcome.options);
  // Below the root the options are read first, so --json reports it.
  checkStrayWord(found);
  if (helpAsked(accepted, outcome.options)) {
    streams.out << helpText(command);
    return;
  }
  if (versionAsked(command, outcome.options)) {
    showVersion(command, args, outcome.options, streams);
    return;
  }
  if (!command.runnable()) {
    streams.out << helpText(command);
    return;
  }
  // Showing help, even through the help command, needs no settings.
  if (initialize && !isHelpCommand(command)) initialize();
  if (command.args) command.args(command, args);
  checkRequiredOptions(accepted, outcome.options);
  Invocation invocation{command,    std::move(args), outcome.options,
                        streams.in, streams.out,     streams.err};
  handing = true;
  command.run(invocation);
}

}  // namespace

void addHelpCommand(Command& root) {
  if (root.children().empty()) return;
  for (const std::unique_ptr<Command>& child : root.children()) {
    if (child->name() == "help") return;
  }
  Command& help = root.add(
      {.use = "help [command]", .shortHelp = "Help about any command", .run = runHelpCommand});
  help.links.automaticHelp = true;
}

bool isHelpCommand(const Command& command) {
  return command.links.automaticHelp;
}

Outcome execute(Command& root, const std::vector<std::string>& args, Streams streams,
                const std::function<void()>& initialize) {
  Outcome outcome;
  std::vector<std::string> secrets;
  bool handing = false;
  try {
    linkParents(root);
    addHelpCommand(root);
    addCompletionCommands(root);
    Found found = findCommand(root, args);
    std::vector<Option> accepted = acceptedOptions(*found.command);
    secrets = secretWords(*found.command, accepted, args);
    outcome.options = declaredValues(accepted);
    // The root names a mistyped command before it reads any option.
    if (found.command->parent() == nullptr) checkStrayWord(found);
    runFound(found, streams, initialize, outcome, handing);
  } catch (...) {
    outcome.error = std::current_exception();
    // Only the command line's own refusals are scrubbed: a handler's errors
    // name the user's paths, and the word after --secret-stdin is often one.
    if (!handing) outcome.error = withoutSecrets(outcome.error, secrets);
  }
  return outcome;
}

}  // namespace cli
