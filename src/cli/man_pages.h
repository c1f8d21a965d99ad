// Manual pages (roff, man macros) rendered from the command model, one per
// command that has a Markdown reference page, from the same texts and options.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/reference_pages.h"

namespace cli {

// The centre and left footer of every page: the date of the release and the
// program with its version ("gantrix 0.1.9").
struct ManPageFooter {
  std::string date;  // "2027-01-01"
  std::string source;
};

// One line of text as roff input: backslashes and hyphens escaped (a "-" is
// written "\-", the minus that can be copied into a command line), and a line
// that would start with a control character (. or ') made literal.
std::string roffLine(std::string_view line);

// The command path with spaces as hyphens, then ".1": "gantrix-media-add.1".
std::string manPageFileName(const Command& command);

// NAME, SYNOPSIS, DESCRIPTION, OPTIONS (the inherited ones in a subsection),
// EXAMPLES and SEE ALSO; sections without content are left out.
std::string manPage(const Command& command, const ManPageFooter& footer);

// The pages of commandsWithPages(root), in that order.
std::vector<ReferencePage> manPages(const Command& root, const ManPageFooter& footer);

}  // namespace cli
