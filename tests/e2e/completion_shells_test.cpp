// Shell completion in the real shells: each script is loaded as a user
// would load it and asked what <TAB> offers; the candidates come from the
// gantrix binary through its completion request. PowerShell is not on the
// test machines, so its script is checked for its structure only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/harness.h"

namespace gantrix::e2e {
namespace {

namespace fs = std::filesystem;

// A partial command line and what the shell should make of it.
struct Case {
  std::string line;
  std::string expected;
};

fs::path onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "/usr/bin:/bin" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    fs::path candidate = fs::path(dir) / name;
    if (!dir.empty() && fs::exists(candidate)) return candidate;
  }
  return {};
}

// The shell's environment: gantrix found on PATH as "gantrix", as the
// scripts expect.
RunOptions shellOptions(const TempDir& dir) {
  Environment env = cleanEnvironment();
  env["PATH"] = fs::path(GANTRIX_BIN).parent_path().string() + ":" + env["PATH"];
  return {.env = env, .cwd = dir.path(), .timeout = std::chrono::seconds(60)};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) found.push_back(line);
  return found;
}

// Runs `script` with the shell and compares one output line per case.
void expectAnswers(const std::string& shell, const std::vector<std::string>& args,
                   const std::vector<Case>& cases) {
  fs::path program = onPath(shell);
  ASSERT_FALSE(program.empty()) << shell << " is not installed (scripts/install-deps)";
  TempDir dir;
  dir.write("zz-local-file", "");  // must never be offered where a name is expected
  RunResult result = runProgram(program, args, shellOptions(dir));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> answers = lines(result.out);
  ASSERT_EQ(answers.size(), cases.size()) << result.out << result.err;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(answers[i], cases[i].expected) << shell << ": " << cases[i].line;
  }
}

// Shell-quoted for a single-quoted string of bash, zsh and fish alike.
std::string singleQuoted(const std::string& text) {
  EXPECT_EQ(text.find('\''), std::string::npos);
  return "'" + text + "'";
}

TEST(CompletionShellsTest, Bash) {
  const std::vector<Case> cases = {
      {"gantrix me", "media"},
      {"gantrix media ", "add cover delete list move order thumbnail"},
      {"gantrix build --o", "--os"},
      {"gantrix build --os ", "windows macos linux android ios web any"},
      {"gantrix lobby set --ice ", "true false"},
      {"gantrix items schema --mode o", "overwrite"},
  };
  // Called the way bash's programmable completion calls it: the words of
  // the line, the index of the one under the cursor, then the function with
  // the command, the current and the previous word.
  std::string script =
      "source /usr/share/bash-completion/bash_completion || exit 9\n"
      "source <(gantrix completion bash)\n"
      "ask() {\n"
      "  local line=$1; local -a words\n"
      "  read -ra words <<< \"$line\"\n"
      "  [[ $line == *' ' ]] && words+=('')\n"
      "  COMP_LINE=$line; COMP_POINT=${#line}\n"
      "  COMP_WORDS=(\"${words[@]}\"); COMP_CWORD=$(( ${#words[@]} - 1 ))\n"
      "  COMPREPLY=()\n"
      "  _gantrix gantrix \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "  echo \"${COMPREPLY[*]}\"\n"
      "}\n";
  for (const Case& c : cases) script += "ask " + singleQuoted(c.line) + "\n";
  expectAnswers("bash", {"-c", script}, cases);
}

// A real interactive zsh on a pseudo-terminal with compinit. <TAB> is bound
// to completion that inserts every match, so the edited line shows what was
// offered; ^X then reports the line.
TEST(CompletionShellsTest, Zsh) {
  const std::vector<Case> cases = {
      {"gantrix me", "gantrix media "},
      {"gantrix media ", "gantrix media add cover delete list move order thumbnail "},
      {"gantrix build --o", "gantrix build --os "},
      {"gantrix build --os ", "gantrix build --os android any ios linux macos web windows "},
      {"gantrix lobby set --enabled t", "gantrix lobby set --enabled true "},
  };
  std::string script =
      "zmodload zsh/zpty\n"
      "zpty z 'zsh -f -i'\n"
      "zpty -w z \"stty cols 500; PS1='> '; autoload -U compinit; compinit -u -D; "
      "source <(gantrix completion zsh)\"\n"
      "zpty -w z 'insall() { compstate[insert]=all; compstate[list]= }; "
      "allw() { comppostfuncs=(insall); _main_complete }; "
      "zle -C allw complete-word allw; bindkey \"^I\" allw'\n"
      "zpty -w z 'mark() { zle -M \"<<${BUFFER}>>\" }; zle -N mark; bindkey \"^X\" mark; "
      "print READY-$((1+1))'\n"
      "zpty -r z out '*READY-2*'\n"
      "ask() {\n"
      "  zpty -w -n z \"$1\"$'\\t\\x18'\n"
      "  local out\n"
      "  zpty -r z out '*<<*>>*'\n"
      "  out=${out##*<<}\n"
      "  print -r -- \"${out%%>>*}\"\n"
      "  zpty -w -n z $'\\x15'\n"
      "}\n";
  for (const Case& c : cases) script += "ask " + singleQuoted(c.line) + "\n";
  script += "zpty -d z\n";
  expectAnswers("zsh", {"-f", "-c", script}, cases);
}

TEST(CompletionShellsTest, Fish) {
  const std::vector<Case> cases = {
      {"gantrix me", "media"},
      {"gantrix media ", "add cover delete list move order thumbnail"},
      {"gantrix build --o", "--os"},
      {"gantrix build --os ", "android any ios linux macos web windows"},
      {"gantrix builds list --arch=x", "--arch=x86 --arch=x86_64"},
  };
  // complete -C prints "value<TAB>description" lines; one answer line per
  // case holds the values.
  std::string script = "gantrix completion fish | source\n";
  for (const Case& c : cases) {
    script += "echo (complete -C " + singleQuoted(c.line) + " | string replace -r '\\t.*' '')\n";
  }
  expectAnswers("fish", {"--no-config", "-c", script}, cases);
}

// The scripts ask the program for every candidate: none holds a command
// name, so an upgrade of gantrix never leaves them out of date.
TEST(CompletionShellsTest, ScriptsCallBackIntoTheProgram) {
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    RunResult result = runGantrix({"completion", shell});
    EXPECT_EQ(result.exitCode, 0) << shell << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("__complete"), std::string::npos) << shell;
    EXPECT_EQ(result.out.find("media"), std::string::npos) << shell;
    EXPECT_EQ(result.out.find("--os"), std::string::npos) << shell;
  }
  std::string powershell = runGantrix({"completion", "powershell"}).out;
  EXPECT_NE(powershell.find("Register-ArgumentCompleter -Native -CommandName 'gantrix' "
                            "-ScriptBlock {\n"
                            "    param($wordToComplete, $commandAst, $cursorPosition)"),
            std::string::npos);
  EXPECT_NE(powershell.find("$request = @('__complete', '--') + $words + @($current)"),
            std::string::npos);
  EXPECT_NE(powershell.find("[System.Management.Automation.CompletionResult]::new("),
            std::string::npos);
  EXPECT_TRUE(powershell.ends_with("}\n"));
}

}  // namespace
}  // namespace gantrix::e2e
