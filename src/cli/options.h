// The option model that parsing, help pages and completion share: which
// options a command accepts and how each one reads on a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace cli {

// The value word of help lines: "string", "int", "int64", "stringArray";
// empty for Bool, which takes no value word.
std::string_view typeWord(OptionType type);

// Every type but Bool needs a value after the option name.
bool takesValue(const Option& option);

// The default is the zero value of its type, so help does not show it.
bool hasZeroDefault(const Option& option);

// What help adds after an option's text when the default is not the zero
// value: (default "x") for text, (default x) otherwise; "" for a zero default.
std::string defaultNote(const Option& option);

// How parser messages name an option: "-x, --name" or "--name".
std::string displayName(const Option& option);

// The root's -v/--version; only a root with a version text accepts it.
bool acceptsVersion(const Command& command);
Option versionOption(const Command& root);

// Everything the command accepts on its line: inherited, its own, the help
// option and, on a root with a version, the version option.
std::vector<Option> acceptedOptions(const Command& command);

// Whether help would list any of them (hidden options are left out).
bool anyVisible(const std::vector<Option>& options);

const Option* findByName(const std::vector<Option>& options, std::string_view name);
const Option* findByShorthand(const std::vector<Option>& options, char shorthand);

}  // namespace cli
