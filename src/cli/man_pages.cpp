#include "cli/man_pages.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "cli/options.h"

namespace cli {
namespace {

std::vector<std::string> roffLines(std::string_view text) {
  std::vector<std::string> result;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    // Trailing blanks are noise to roff and a warning to its linters.
    line.erase(line.find_last_not_of(" \t\r") + 1);
    result.push_back(std::move(line));
    start = end + 1;
  }
  return result;
}

bool roffIndented(const std::string& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// Lines kept as they stand (no filling, no adjusting): examples and indented
// tables, where the author's columns carry meaning.
std::string roffVerbatim(const std::vector<std::string>& block) {
  std::string text = ".nf\n";
  for (const std::string& line : block) text += line.empty() ? ".sp\n" : roffLine(line) + "\n";
  return text + ".fi\n";
}

// Paragraphs are separated by empty lines (roff input must have none); one
// with an indented line keeps its layout, the others are filled to the width
// of the reader's terminal.
std::string roffParagraphs(std::string_view text) {
  std::vector<std::vector<std::string>> blocks(1);
  for (std::string& line : roffLines(text)) {
    if (line.empty()) {
      if (!blocks.back().empty()) blocks.emplace_back();
    } else {
      blocks.back().push_back(std::move(line));
    }
  }
  if (blocks.back().empty()) blocks.pop_back();
  std::string result;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) result += ".PP\n";
    if (std::any_of(blocks[i].begin(), blocks[i].end(), roffIndented)) {
      result += roffVerbatim(blocks[i]);
    } else {
      for (const std::string& line : blocks[i]) result += roffLine(line) + "\n";
    }
  }
  return result;
}

std::string roffBold(std::string_view text) {
  return "\\fB" + roffLine(text) + "\\fR";
}

std::string roffPageName(const Command& command) {
  std::string name = command.path();
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

std::string roffUpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// A macro argument in double quotes; the texts here hold none of their own.
// Hyphens stay as they are: the header's date must read as a date.
std::string roffArgument(std::string_view text) {
  std::string value;
  for (char c : text) {
    if (c == '\\') {
      value += "\\e";
    } else if (c != '"') {
      value += c;
    }
  }
  return "\"" + value + "\"";
}

// Left-aligned and never hyphenated: a URL or an option name broken across
// lines with a hyphen cannot be copied back.
std::string roffHeader(const Command& command, const ManPageFooter& footer) {
  return ".TH " + roffArgument(roffUpperCase(roffPageName(command))) + " 1 " +
         roffArgument(footer.date) + " " + roffArgument(footer.source) + " " +
         roffArgument("User Commands") + "\n.ad l\n.nh\n";
}

// The whatis line that apropos and lexgrog read: "name \- short text".
std::string roffNameSection(const Command& command) {
  return ".SH NAME\n" + roffLine(roffPageName(command)) + " \\- " + roffLine(command.shortHelp) +
         "\n";
}

// The help page's usage lines, the command path in bold.
std::string roffSynopsisSection(const Command& command) {
  std::vector<std::string> usages;
  if (command.runnable()) usages.push_back(useLine(command));
  if (command.hasAvailableChildren()) usages.push_back(command.path() + " [command]");
  std::string section = ".SH SYNOPSIS\n.nf\n";
  for (const std::string& usage : usages) {
    std::string path = command.path();
    section += roffBold(path) + roffLine(std::string_view(usage).substr(path.size())) + "\n";
  }
  return section + ".fi\n";
}

std::string roffDescriptionSection(const Command& command) {
  const std::string& text = command.longHelp.empty() ? command.shortHelp : command.longHelp;
  return ".SH DESCRIPTION\n" + roffParagraphs(text);
}

// "-p, --position int" as a tag: names in bold, the value word in italics.
std::string roffOptionTag(const Option& option) {
  std::string tag;
  if (option.shorthand != 0) tag += roffBold(std::string("-") + option.shorthand) + ", ";
  tag += roffBold("--" + option.name);
  if (takesValue(option)) tag += " \\fI" + roffLine(typeWord(option.type)) + "\\fR";
  return tag;
}

std::string roffOptionList(const std::vector<Option>& options) {
  std::vector<const Option*> shown;
  for (const Option& option : options) {
    if (!option.hidden) shown.push_back(&option);
  }
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Option* a, const Option* b) { return a->name < b->name; });
  std::string list;
  for (const Option* option : shown) {
    list += ".TP\n" + roffOptionTag(*option) + "\n" +
            roffLine(option->help + defaultNote(*option)) + "\n";
  }
  return list;
}

// The root's page also lists --version, which exists when the root runs.
std::string roffOptionsSection(const Command& command) {
  std::vector<Option> local = localOptions(command);
  if (acceptsVersion(command)) local.push_back(versionOption(command));
  std::vector<Option> inherited = inheritedOptions(command);
  std::string section;
  if (anyVisible(local)) section += roffOptionList(local);
  if (anyVisible(inherited)) {
    section += ".SS " + roffArgument("Options inherited from parent commands") + "\n";
    section += roffOptionList(inherited);
  }
  return section.empty() ? "" : ".SH OPTIONS\n" + section;
}

std::string roffExamplesSection(const Command& command) {
  if (command.example.empty()) return "";
  std::vector<std::string> block = roffLines(command.example);
  while (!block.empty() && block.back().empty()) block.pop_back();
  return ".SH EXAMPLES\n" + roffVerbatim(block);
}

std::string roffSeeAlsoSection(const Command& command) {
  std::vector<const Command*> related;
  if (command.parent() != nullptr) related.push_back(command.parent());
  for (const Command* child : childrenByName(command)) {
    if (hasReferencePage(*child)) related.push_back(child);
  }
  if (related.empty()) return "";
  std::string section = ".SH SEE ALSO\n";
  for (size_t i = 0; i < related.size(); ++i) {
    section += ".BR " + roffLine(roffPageName(*related[i])) + " (1)" +
               (i + 1 < related.size() ? ",\n" : "\n");
  }
  return section;
}

}  // namespace

std::string roffLine(std::string_view line) {
  std::string text;
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) text = "\\&";
  for (char c : line) {
    if (c == '\\') {
      text += "\\e";
    } else if (c == '-') {
      text += "\\-";
    } else {
      text += c;
    }
  }
  return text;
}

std::string manPageFileName(const Command& command) {
  return roffPageName(command) + ".1";
}

std::string manPage(const Command& command, const ManPageFooter& footer) {
  return roffHeader(command, footer) + roffNameSection(command) + roffSynopsisSection(command) +
         roffDescriptionSection(command) + roffOptionsSection(command) +
         roffExamplesSection(command) + roffSeeAlsoSection(command);
}

std::vector<ReferencePage> manPages(const Command& root, const ManPageFooter& footer) {
  std::vector<ReferencePage> pages;
  for (const Command* command : commandsWithPages(root)) {
    pages.push_back({manPageFileName(*command), manPage(*command, footer)});
  }
  return pages;
}

}  // namespace cli
