#include "cli/command.h"

#include <algorithm>

#include "cli/options.h"

namespace cli {
namespace {

// Command names in "Available Commands" are padded to at least this width.
constexpr size_t kMinNameWidth = 11;
// Between the padded name and its short text.
constexpr std::string_view kNameGap = " ";
// Between the longest option column and the help texts.
constexpr size_t kHelpGap = 3;

std::string trimmedRight(std::string text) {
  size_t end = text.find_last_not_of(" \t\n\r\v\f");
  // Text made only of blanks has no last character to keep, so everything is erased from position
  // 0.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

std::string optionColumn(const Option& option) {
  // The six spaces take the room of "  -x, ", so long names line up whether or not an option has a
  // shorthand.
  std::string column = option.shorthand != 0
                           ? std::string("  -") + option.shorthand + ", --" + option.name
                           : "      --" + option.name;
  if (takesValue(option)) column += " " + std::string(typeWord(option.type));
  return column;
}

// The local options of the help page: the root also lists --version, which
// only exists when the root itself runs.
std::vector<Option> pageLocalOptions(const Command& command) {
  std::vector<Option> local = localOptions(command);
  if (acceptsVersion(command)) local.push_back(versionOption(command));
  return local;
}

std::string usageSection(const Command& command) {
  std::string section = "Usage:";
  if (command.runnable()) section += "\n  " + useLine(command);
  if (command.hasAvailableChildren()) section += "\n  " + command.path() + " [command]";
  return section;
}

std::string commandsSection(const Command& command) {
  std::vector<const Command*> listed;
  for (const Command* child : childrenByName(command)) {
    // The automatic help command is listed whatever available() says, yet helpText adds this
    // section only if some child is available.
    if (child->available() || isHelpCommand(*child)) listed.push_back(child);
  }
  size_t width = kMinNameWidth;
  // With "list" as the longest name the width stays 11, so 7 spaces of padding and the gap follow
  // it; a 15-letter name would widen the column to 15.
  for (const Command* child : listed) width = std::max(width, child->name().size());
  std::string section = "Available Commands:";
  for (const Command* child : listed) {
    std::string name = child->name();
    section += "\n  " + name + std::string(width - name.size(), ' ') + std::string(kNameGap) +
               child->shortHelp;
  }
  return section;
}

}  // namespace

std::string optionLines(const std::vector<Option>& options) {
  // Pointers into `options` avoid copying; they stay valid because the caller's vector outlives
  // this call and is not changed.
  std::vector<const Option*> shown;
  for (const Option& option : options) {
    if (!option.hidden) shown.push_back(&option);
  }
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Option* a, const Option* b) { return a->name < b->name; });
  size_t width = 0;
  // Being the maximum over the same rows, `width` is never below a column's size, so the unsigned
  // subtraction below cannot wrap. For columns of 14 and 20 characters the shorter one gets 6 + 3
  // = 9 spaces.
  for (const Option* option : shown) width = std::max(width, optionColumn(*option).size());
  std::vector<std::string> lines;
  for (const Option* option : shown) {
    std::string column = optionColumn(*option);
    lines.push_back(column + std::string(width - column.size() + kHelpGap, ' ') + option->help +
                    defaultNote(*option));
  }
  return joined(lines, "\n");
}

std::string useLine(const Command& command) {
  std::string line = command.use;
  // Joins the parent's path to the whole `use` text, because that text also carries the argument
  // pattern, which a path alone would lose.
  if (command.parent() != nullptr) line = command.parent()->path() + " " + line;
  bool visibleOptions =
      anyVisible(pageLocalOptions(command)) || anyVisible(inheritedOptions(command));
  // A `use` text that already places "[flags]" itself does not get it a second time.
  if (visibleOptions && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

std::string helpText(const Command& command) {
  std::vector<std::string> sections;
  std::string description = command.longHelp.empty() ? command.shortHelp : command.longHelp;
  if (!trimmedRight(description).empty()) sections.push_back(description);
  sections.push_back(usageSection(command));
  if (!command.example.empty()) sections.push_back("Examples:\n" + command.example);
  if (command.hasAvailableChildren()) sections.push_back(commandsSection(command));
  std::vector<Option> local = pageLocalOptions(command);
  if (anyVisible(local)) sections.push_back("Flags:\n" + optionLines(local));
  std::vector<Option> inherited = inheritedOptions(command);
  if (anyVisible(inherited)) sections.push_back("Global Flags:\n" + optionLines(inherited));
  if (command.hasAvailableChildren()) {
    sections.push_back("Use \"" + command.path() +
                       " [command] --help\" for more information about a command.");
  }
  for (std::string& section : sections) section = trimmedRight(std::move(section));
  return joined(sections, "\n\n") + "\n";
}

}  // namespace cli
