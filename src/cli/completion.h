// Shell completion: the `completion` command that writes a script per shell,
// and the hidden request command those scripts call back into for every
// <TAB>. The scripts hold no command names of their own, so they never go
// stale when the program is upgraded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace cli {

// The hidden command the scripts call: "<program> __complete -- <words>",
// where <words> are the words typed after the program's name, the last one
// being the word under the cursor (empty after a space).
inline constexpr std::string_view kCompleteCommand = "__complete";

// Adds `completion` (with its bash, zsh, fish and powershell subcommands) and
// the hidden request command to a root that has subcommands, once. execute()
// calls it; it is public for tools that walk the tree first.
void addCompletionCommands(Command& root);

struct Candidate {
  std::string value;
  std::string description{};  // one line; empty for option values
};

struct Completion {
  std::vector<Candidate> candidates{};
  // The word is a file name (an argument or a text option's value): the
  // shell's own file-name completion applies and `candidates` is empty.
  bool files = false;
};

// What may stand in the last of `words` (the words after the program's name,
// the last one the word being typed), read the way the parser would read the
// line. Candidates already start with the typed word.
Completion complete(const Command& root, const std::vector<std::string>& words);

// The request command's answer: a first line "files" or "words", then one
// line per candidate, its value and, when it has one, a tab and its
// description.
std::string completionAnswer(const Completion& completion);

// The scripts, for a program found on PATH under `program`.
std::string bashScript(const std::string& program);
std::string zshScript(const std::string& program);
std::string fishScript(const std::string& program);
std::string powershellScript(const std::string& program);

}  // namespace cli
