// Reading the option words of a command line.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

// The values of the accepted options, each at its default.
OptionValues declaredValues(const std::vector<Option>& accepted);

// Sets the options among `words` in `values` and gives back the positional
// arguments in order. Forms: --name value, --name=value, --flag, -x value,
// -xvalue, -x=value, -abc for one-letter booleans; "--" ends the options.
// Throws a usage error at the first bad word; what was set before stays.
std::vector<std::string> parseOptions(const std::vector<Option>& accepted,
                                      const std::vector<std::string>& words, OptionValues& values);

}  // namespace cli
