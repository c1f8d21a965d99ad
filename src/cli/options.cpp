/*
 * Works out which options a command accepts and how each one is shown in help and messages.
 * acceptedOptions joins inheritedOptions, which walks up the parents, with localOptions, which
 * adds the help option, and then appends the version option on a root that qualifies. The built-in
 * options are made on demand and checked against declaredOptions, which leaves them out, so
 * neither side calls the other in a circle. The lists are built anew on each call from the command
 * tree and nothing is cached.
 */
#include "cli/options.h"

#include <algorithm>
#include <set>

#include "text/value_text.h"

namespace cli {
namespace {

// The command's own options, both kinds, without the help option.
std::vector<Option> ownOptions(const Command& command) {
  std::vector<Option> own = command.options;
  own.insert(own.end(), command.persistentOptions.begin(), command.persistentOptions.end());
  return own;
}

bool shorthandTaken(const std::vector<Option>& options, char shorthand) {
  return findByShorthand(options, shorthand) != nullptr;
}

// The built-in options give up their one-letter form to a declared option
// that claims the same letter.
std::vector<Option> declaredOptions(const Command& command) {
  std::vector<Option> declared = inheritedOptions(command);
  std::vector<Option> own = ownOptions(command);
  declared.insert(declared.end(), own.begin(), own.end());
  return declared;
}

}  // namespace

std::string_view typeWord(OptionType type) {
  switch (type) {
    case OptionType::Text:
      return "string";
    case OptionType::Bool:
      return "";
    case OptionType::Int:
      return "int";
    case OptionType::Int64:
      return "int64";
    case OptionType::TextList:
      return "stringArray";
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return "";
}

bool takesValue(const Option& option) {
  return option.type != OptionType::Bool;
}

bool hasZeroDefault(const Option& option) {
  const std::string& value = option.defaultValue;
  switch (option.type) {
    case OptionType::Bool:
      // The comparison is textual: "" and "false" both count as the zero value, but another
      // spelling such as "0" would be shown as a default.
      return value.empty() || value == "false";
    case OptionType::Int:
    case OptionType::Int64:
      return value.empty() || value == "0";
    default:
      return value.empty();
  }
}

std::string defaultNote(const Option& option) {
  if (hasZeroDefault(option)) return "";
  switch (option.type) {
    case OptionType::Text:
      return " (default " + gantrix::quoted(option.defaultValue) + ")";
    case OptionType::TextList:
      return " (default [" + option.defaultValue + "])";
    default:
      return " (default " + option.defaultValue + ")";
  }
}

std::string displayName(const Option& option) {
  std::string longName = "--" + option.name;
  if (option.shorthand == 0) return longName;
  // Starting from a std::string makes + append the character; a bare "-" plus a char would be
  // pointer arithmetic. Shorthand 'v' with the name version gives "-v, --version".
  return std::string("-") + option.shorthand + ", " + longName;
}

bool acceptsVersion(const Command& command) {
  // A version option declared on the root takes the place of the built-in one, so acceptedOptions
  // does not add a second.
  return command.parent() == nullptr && !command.version.empty() &&
         findByName(declaredOptions(command), "version") == nullptr;
}

Option versionOption(const Command& root) {
  return {.name = "version",
          .shorthand = shorthandTaken(declaredOptions(root), 'v') ? '\0' : 'v',
          .type = OptionType::Bool,
          .help = "version for " + root.name()};
}

Option helpOption(const Command& command) {
  return {.name = "help",
          .shorthand = shorthandTaken(declaredOptions(command), 'h') ? '\0' : 'h',
          .type = OptionType::Bool,
          .help = "help for " + command.name()};
}

std::vector<Option> localOptions(const Command& command) {
  std::vector<Option> local = ownOptions(command);
  // A help option among the command's own replaces the built-in one.
  if (findByName(local, "help") == nullptr) local.push_back(helpOption(command));
  return local;
}

std::vector<Option> inheritedOptions(const Command& command) {
  std::set<std::string, std::less<>> seen;
  // Starting with the command's own names keeps an ancestor's option of the same name out of the
  // result.
  for (const Option& option : ownOptions(command)) seen.insert(option.name);
  std::vector<Option> inherited;
  for (const Command* ancestor = command.parent(); ancestor != nullptr;
       ancestor = ancestor->parent()) {
    for (const Option& option : ancestor->persistentOptions) {
      // A nearer declaration of the same name hides the farther one.
      if (seen.insert(option.name).second) inherited.push_back(option);
    }
  }
  return inherited;
}

std::vector<Option> acceptedOptions(const Command& command) {
  std::vector<Option> accepted = inheritedOptions(command);
  std::vector<Option> local = localOptions(command);
  accepted.insert(accepted.end(), local.begin(), local.end());
  if (acceptsVersion(command)) accepted.push_back(versionOption(command));
  return accepted;
}

bool anyVisible(const std::vector<Option>& options) {
  return std::any_of(options.begin(), options.end(),
                     [](const Option& option) { return !option.hidden; });
}

const Option* findByName(const std::vector<Option>& options, std::string_view name) {
  // The result points into the caller's vector. On a temporary it may be compared with nullptr in
  // the same expression, but not kept.
  for (const Option& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const Option* findByShorthand(const std::vector<Option>& options, char shorthand) {
  for (const Option& option : options) {
    // Without the test for 0, looking up '\0' would match the first option that has no one-letter
    // form.
    if (option.shorthand != 0 && option.shorthand == shorthand) return &option;
  }
  return nullptr;
}

}  // namespace cli
