// Finding the command that a command line names. Persistent options may
// stand anywhere, so the walk skips every option word (and its value) that
// the command reached so far accepts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

struct Found {
  const Command* command = nullptr;
  // The words left for that command: its options and positional arguments.
  std::vector<std::string> rest{};
  // The first word that could have named a subcommand of `command` but did
  // not; the walk stopped there.
  std::optional<std::string> stray{};
};

// Follows the words that name subcommands from the root down. Stops at "--"
// and at the first positional word that names no child.
Found findCommand(const Command& root, const std::vector<std::string>& words);

// A group (the root included) without a rule of its own reads a stray word as
// a mistyped command: throws "unknown command {} for {}" with the word and
// the group's path quoted, and suggestions, so a misspelled step fails
// instead of showing help and passing. Other commands pass.
void checkStrayWord(const Found& found);

// True when `word` is an option word whose value is the next word
// ("--name" or "-x", or a run of one-letter options ending in one that
// takes a value), judged by the options the command accepts.
bool takesNextWord(const std::string& word, const std::vector<Option>& accepted);

}  // namespace cli
