/*
 * Assembles the command line that main executes: one root command with its help, version and
 * global options, and below it the commands that the included factories build. commandTree takes
 * the bare root from rootCommand, which pulls in globalOptions, and then adds the commands. No
 * command runs here; the root only carries showVersion as the function to call later.
 */
#include "app/root_command.h"

#include <string>

#include "app/version_report.h"
#include "commands/addfiles_command.h"
#include "commands/build_command.h"
#include "commands/builds_list.h"
#include "commands/gendocs_command.h"
#include "commands/info_command.h"
#include "commands/items_command.h"
#include "commands/lobby_command.h"
#include "commands/media_commands.h"
#include "commands/mint_key_command.h"
#include "commands/progress_command.h"
#include "commands/starter_commands.h"
#include "commands/symbols_command.h"
#include "core/version.h"
#include "run/settings.h"

namespace gantrix {
namespace {

constexpr std::string_view kDocsURL = "https://docs.korvane.games/cli";

// Other code looks these options up by their name text: main and showVersion both ask for "json",
// so a rename here alone would leave main reporting errors as plain text.
std::vector<cli::Option> globalOptions() {
  using cli::OptionType;
  // An entry without a .type keeps the default of cli::Option. The switches state Bool, yet their
  // default is the text "false". Entries must name their fields in the order cli::Option declares
  // them, as C++ demands of designated initializers.
  return {
      {.name = "access",
       .help = "Deploy key access token (overrides KORVANE_ACCESS_TOKEN)",
       .secret = true},
      {.name = "secret",
       .help = "Deploy key secret (visible to other processes; prefer KORVANE_SECRET_KEY or "
               "--secret-stdin)",
       .secret = true},
      {.name = "secret-stdin",
       .type = OptionType::Bool,
       .help = "Read the deploy key secret from the first line of stdin",
       .defaultValue = "false",
       .secret = true},
      {.name = "url",
       .help = "API base URL (overrides KORVANE_API_URL)",
       .defaultValue = std::string(kDefaultAPIURL)},
      {.name = "upload",
       .help = "Upload service base URL (overrides KORVANE_UPLOAD_URL)",
       .defaultValue = std::string(kDefaultUploadURL)},
      {.name = "ca-file",
       .help = "PEM file of the CA certificates to trust instead of the system's (overrides "
               "KORVANE_CA_FILE)"},
      {.name = "json",
       .type = OptionType::Bool,
       .help = "Print the result as one JSON object on stdout; progress goes to stderr",
       .defaultValue = "false"},
      {.name = "verbose",
       .type = OptionType::Bool,
       .help = "Print one line per HTTP request on stderr (method, URL, status, sizes, time)",
       .defaultValue = "false"},
  };
}

// The raw literal keeps its line breaks and indents, so its text is wrapped by hand. The exit
// codes in it must agree with main, which also returns 1 when standard output cannot be written
// after an otherwise good run.
cli::Command rootCommand() {
  return {
      .use = "gantrix",
      .shortHelp = "Upload builds, symbols and store images to Korvane Games",
      .longHelp =
          R"(gantrix is the Korvane Games upload tool. Everything that sends files to the
store goes through it: builds, per-platform files, Breakpad symbols and store
page images. The website and MCP can view and delete these, but not upload.

Authentication uses the game's deploy key, issued on the game's dashboard
(or through MCP request_deploy_key):

  KORVANE_ACCESS_TOKEN   access token (or --access)
  KORVANE_SECRET_KEY     secret key (or --secret-stdin; avoid --secret)

Issuing a new deploy key invalidates the previous one.

Exit codes: 0 success, 1 usage or validation error, 2 API error, 3 network
error after retries. With --json, the result (or error) is one JSON object on
stdout and progress goes to stderr.

Docs: )" + std::string(kDocsURL),
      .version = kVersion,
      .showVersion = showVersion,
      .persistentOptions = globalOptions(),
  };
}

}  // namespace

// A new command needs its header included above and one add before the return.
cli::Command commandTree() {
  cli::Command root = rootCommand();
  // Registration order; help lists commands by name.
  root.add(buildCommand());
  root.add(addfilesCommand());
  root.add(symbolsCommand());
  root.add(mediaCommand());
  root.add(infoCommand());
  root.add(buildsCommand());
  root.add(genbuildCommand());
  root.add(addchangelogCommand());
  root.add(setfilesCommand());
  root.add(gendocsCommand());
  root.add(lobbyCommand());
  root.add(progressCommand());
  root.add(itemsCommand());
  root.add(mintKeyCommand());
  return root;
}

}  // namespace gantrix
