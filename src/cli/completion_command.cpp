// The `completion` group with one command per shell, and the hidden request
// command that the scripts call back into.
#include <ostream>
#include <string_view>

#include <fmt/format.h>

#include "cli/completion.h"

namespace cli {
namespace {

// One row per shell. The script writer is a plain function pointer, so it holds no state and
// receives the program's name only when the subcommand runs; `name` is also the word the user
// types for that subcommand.
struct Shell {
  std::string name;
  std::string (*script)(const std::string& program);
  std::string longHelp;
};

// Each shell's loading instructions, for the shell's own help page and
// reference page.
std::vector<Shell> shells(const std::string& program) {
  // The layouts are fixed texts; {program} stands for the program's name.
  auto text = [&program](std::string_view layout) {
    return fmt::format(fmt::runtime(layout), fmt::arg("program", program));
  };
  return {
      {"bash", bashScript,
       text(R"(Write the completion script for bash to stdout. It works best with the
bash-completion package, which also loads it from its directory.

To load completions in the current shell:

  source <({program} completion bash)

To load them in every new shell, once:

  {program} completion bash > ~/.local/share/bash-completion/completions/{program}

or add the first line to ~/.bashrc.)")},
      {"fish", fishScript, text(R"(Write the completion script for fish to stdout.

To load completions in the current shell:

  {program} completion fish | source

To load them in every new shell, once:

  {program} completion fish > ~/.config/fish/completions/{program}.fish)")},
      {"powershell", powershellScript, text(R"(Write the completion script for PowerShell to stdout.

To load completions in the current shell:

  {program} completion powershell | Out-String | Invoke-Expression

To load them in every new shell, add that line to your PowerShell profile
(the file named by $PROFILE).)")},
      {"zsh", zshScript,
       text(R"(Write the completion script for zsh to stdout. Completion must be switched on
in zsh; if it is not, add this to ~/.zshrc once:

  autoload -U compinit; compinit

To load completions in the current shell:

  source <({program} completion zsh)

To load them in every new shell, once:

  {program} completion zsh > "${{fpath[1]}}/_{program}"

or add the source line to ~/.zshrc after compinit.)")},
  };
}

const Command& rootOf(const Command& command) {
  // Climbs the parent links until a command has none; a root passed in comes straight back.
  const Command* root = &command;
  while (root->parent() != nullptr) root = root->parent();
  return *root;
}

Command shellCommand(const std::string& program, const Shell& shell) {
  // The pointer is copied out because `shell` is an element of a temporary list that is gone once
  // completionGroup has finished its loop, while the lambda lives on in the command tree. For the
  // same reason both captures are by value.
  auto script = shell.script;
  return {.use = shell.name,
          .shortHelp = "Write the completion script for " +
                       std::string(shell.name == "powershell" ? "PowerShell" : shell.name),
          .longHelp = shell.longHelp,
          .args = noArgs(),
          .run = [program, script](Invocation& invocation) { invocation.out << script(program); }};
}

Command completionGroup(const std::string& program) {
  Command group{.use = "completion",
                .shortHelp = "Write a shell completion script",
                .longHelp = fmt::format(
                    R"(Write the script that completes {0}'s commands, options and option values
in bash, zsh, fish or PowerShell. The script asks {0} itself for the
candidates, so it stays current when {0} is upgraded.
See the help of each shell's command for how to load it.)",
                    program)};
  for (const Shell& shell : shells(program)) group.add(shellCommand(program, shell));
  return group;
}

void answerRequest(Invocation& invocation) {
  // A copy, since an empty request is extended below.
  std::vector<std::string> words = invocation.args;
  // No words at all means the cursor stands on a first word that is still empty.
  if (words.empty()) words.emplace_back();
  // The words are a whole command line of their own, so the search starts at the root and not at
  // the request command.
  invocation.out << completionAnswer(complete(rootOf(invocation.command), words));
}

// Looks at direct children only and compares the exact name.
bool hasChild(const Command& command, std::string_view name) {
  for (const std::unique_ptr<Command>& child : command.children()) {
    if (child->name() == name) return true;
  }
  return false;
}

}  // namespace

void addCompletionCommands(Command& root) {
  // A program without subcommands keeps its plain form. In execute() addHelpCommand runs first,
  // but it leaves such a root alone too, so this test still holds.
  if (root.children().empty()) return;
  std::string program = root.name();
  // The two name checks are independent: a program may bring its own `completion` and still get
  // the request command. They also make a second call add nothing.
  if (!hasChild(root, "completion")) root.add(completionGroup(program));
  if (!hasChild(root, kCompleteCommand)) {
    // The first word of `use` has to stay equal to kCompleteCommand, because the check above
    // compares it with the child's name.
    root.add({.use = std::string(kCompleteCommand) + " [words...]",
              .shortHelp = "Answer a shell completion request",
              .hidden = true,
              .args = arbitraryArgs(),
              .run = answerRequest});
  }
}

}  // namespace cli
