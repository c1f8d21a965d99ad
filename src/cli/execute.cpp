#include "cli/command.h"

#include <algorithm>

#include "cli/completion.h"
#include "cli/find.h"
#include "cli/options.h"
#include "cli/parse.h"
#include "core/error.h"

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

// Everything after finding the command; `outcome.options` fills as it goes.
void runFound(const Found& found, Streams streams, const std::function<void()>& initialize,
              Outcome& outcome) {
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
    streams.out << command.name() << " version " << command.version << "\n";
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
  try {
    linkParents(root);
    addHelpCommand(root);
    addCompletionCommands(root);
    Found found = findCommand(root, args);
    outcome.options = declaredValues(acceptedOptions(*found.command));
    // The root names a mistyped command before it reads any option.
    if (found.command->parent() == nullptr) checkStrayWord(found);
    runFound(found, streams, initialize, outcome);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

}  // namespace cli
