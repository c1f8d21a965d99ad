// Markdown reference pages rendered from the command model, one per
// available command, from the same texts and option lines as the help pages.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

struct ReferencePage {
  std::string fileName;  // "gantrix_media_add.md"
  std::string text;
};

// Available, and not the automatic help command: every command a user can
// run or open, hidden ones and `help` left out.
bool hasReferencePage(const Command& command);

// The command path with spaces as underscores, then ".md".
std::string pageFileName(const Command& command);

// The page of one command: heading, short text, synopsis, use line,
// examples, options, inherited options, SEE ALSO; no footer and no date.
std::string referencePage(const Command& command);

// The pages of the command and everything below it that has one, depth
// first, children (by name) before their parent, so the root's page comes
// last.
std::vector<ReferencePage> referencePages(const Command& root);

}  // namespace cli
