/*
 * Renders the command tree as Markdown, one page per command that passes hasReferencePage.
 * commandsWithPages fixes the set and order of the pages, and referencePages renders each one
 * through referencePage and names it with pageFileName. The SEE ALSO links use the same file names
 * and the same child filter, so a child that is linked also gets a page in a run over the whole
 * tree.
 */
#include "cli/reference_pages.h"

#include "cli/options.h"

namespace cli {
namespace {

constexpr std::string_view kFence = "```\n";

std::vector<const Command*> childrenWithPages(const Command& command) {
  std::vector<const Command*> children = childrenByName(command);
  std::erase_if(children, [](const Command* child) { return !hasReferencePage(*child); });
  return children;
}

std::string fenced(const std::string& text) {
  // The added newline puts the closing fence on its own line, so the text should come without a
  // final one.
  return std::string(kFence) + text + "\n" + std::string(kFence) + "\n";
}

std::string optionsSection(std::string_view title, const std::vector<Option>& options) {
  // A section whose options are all hidden is dropped with its heading, instead of leaving an
  // empty block.
  if (!anyVisible(options)) return "";
  return "### " + std::string(title) + "\n\n" + fenced(optionLines(options));
}

std::string seeAlsoLine(const Command& command) {
  return "* [" + command.path() + "](" + pageFileName(command) + ")\t - " + command.shortHelp +
         "\n";
}

std::string seeAlsoSection(const Command& command) {
  std::vector<const Command*> children = childrenWithPages(command);
  // Only a root without listed children has nothing to link to; other commands have at least their
  // parent.
  if (command.parent() == nullptr && children.empty()) return "";
  std::string section = "### SEE ALSO\n\n";
  if (command.parent() != nullptr) section += seeAlsoLine(*command.parent());
  for (const Command* child : children) section += seeAlsoLine(*child);
  return section + "\n";
}

void collectPageCommands(const Command& command, std::vector<const Command*>& commands) {
  // A child without a page is not entered, so its whole subtree is left out, even commands in it
  // that are available themselves.
  for (const Command* child : childrenWithPages(command)) collectPageCommands(*child, commands);
  commands.push_back(&command);
}

}  // namespace

bool hasReferencePage(const Command& command) {
  return command.available() && !isHelpCommand(command);
}

std::string pageFileName(const Command& command) {
  std::string name = command.path();
  // "gantrix media add" becomes "gantrix_media_add.md".
  std::replace(name.begin(), name.end(), ' ', '_');
  return name + ".md";
}

std::string referencePage(const Command& command) {
  std::string page = "## " + command.path() + "\n\n" + command.shortHelp + "\n\n";
  if (!command.longHelp.empty()) page += "### Synopsis\n\n" + command.longHelp + "\n\n";
  if (command.runnable()) page += fenced(useLine(command));
  if (!command.example.empty()) page += "### Examples\n\n" + fenced(command.example);
  page += optionsSection("Options", localOptions(command));
  page += optionsSection("Options inherited from parent commands", inheritedOptions(command));
  return page + seeAlsoSection(command);
}

std::vector<const Command*> commandsWithPages(const Command& root) {
  std::vector<const Command*> commands;
  // collectPageCommands adds the command it is given unchecked, so the root has to be tested here.
  if (hasReferencePage(root)) collectPageCommands(root, commands);
  return commands;
}

std::vector<ReferencePage> referencePages(const Command& root) {
  std::vector<ReferencePage> pages;
  for (const Command* command : commandsWithPages(root)) {
    pages.push_back({pageFileName(*command), referencePage(*command)});
  }
  return pages;
}

}  // namespace cli
