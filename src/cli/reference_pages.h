// Markdown reference pages rendered from the command model, one per
// available command, from the same texts and option lines as the help pages.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace cli {

struct ReferencePage {
  std::string fileName;  // "gantrix_media_add.md", "gantrix-media-add.1"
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

// The command and everything below it that has a page, depth first,
// children (by name) before their parent, so the root comes last.
std::vector<const Command*> commandsWithPages(const Command& root);

// The Markdown pages of commandsWithPages(root), in that order.
std::vector<ReferencePage> referencePages(const Command& root);

}  // namespace cli
