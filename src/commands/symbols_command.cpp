/*
 * Uploads symbol files for one build, or previews that upload. Both paths start with the deploy
 * client and then part: the preview checks the uid and prepares the files locally, then reports
 * their count and size, while the real run hands the id and path to the uploader with a live
 * meter. The real run reports what the service's reply says, not what was found on disk.
 */
#include "commands/symbols_command.h"

#include <ostream>

#include <fmt/format.h>

#include "run/context.h"
#include "run/credentials.h"
#include "run/dry_run.h"
#include "run/send_meter.h"
#include "store/uid.h"
#include "symbols/symbol_files.h"
#include "symbols/symbol_upload.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

// Every local check of a real run, packing included; then the key.
void previewSymbols(Context& context, net::Client& client, const std::string& buildID,
                    const std::string& path) {
  // Normalized before the check, so the uid that is validated is also the one shown in the
  // preview.
  std::string uid = normalizedBuildID(buildID);
  if (!validUID(uid)) throw usageError("--build-id must be a build uid (printed by gantrix build)");
  // Does the real preparation to learn the count and size, and fails here on a path that cannot be
  // prepared.
  SymbolUpload upload = prepareSymbols(path);
  // What was prepared is not needed for a preview, so it is released before the report. The count
  // and size are still read afterwards, so cleanup has to leave them intact.
  upload.cleanup();
  // The result is ignored because this function runs only for a dry run and nothing follows that
  // would have to be skipped.
  previewed(context, client,
            fmt::format("upload {} symbol file(s) ({}) for build {}", upload.count,
                        sizeText(upload.size), uid),
            {{"build_id", uid}, {"count", upload.count}, {"ok", true}});
}

void runSymbols(Context& context) {
  std::string buildID = context.options().text("build-id");
  // Credentials first: a missing key is reported before the uid or the path.
  net::Client client = deployClient(context, UploadService::used);
  // Leaves before the meter is created and the upload starts. Reading argument 0 relies on the
  // command's exactArgs(1).
  if (context.dryRun()) return previewSymbols(context, client, buildID, context.args().at(0));
  // Declared outside the upload call because its observer is used during the upload, so the meter
  // has to live until that call returns.
  SendMeter meter(context.liveLine(), "uploading");
  Json data = uploadSymbols(client, context.progress(), buildID, context.args().at(0),
                            context.retryPause(), meter.observer());
  // Taken from the reply once and used for both the progress line and the JSON result, so the two
  // agree.
  int64_t count = int64Of(member(data, "count"));
  context.progress() << fmt::format("Uploaded {} symbol file(s).\n", count);
  // The progress line above is written in either mode; only the JSON result depends on the flag.
  if (!context.json()) return;
  // Json objects keep insertion order, so the order of these assignments is the order of the
  // printed members.
  Json result = Json::object();
  result["build_id"] = member(data, "build_id");
  result["count"] = count;
  result["ok"] = true;
  result["symbols"] = member(data, "symbols");
  context.emit(result);
}

}  // namespace

cli::Command symbolsCommand() {
  cli::Command command{
      .use = "symbols --build-id <build-id> <file.sym|symbols-dir|symbols.zip>",
      .shortHelp = "Upload Breakpad symbols for a build",
      .longHelp =
          R"(Upload Breakpad .sym files so crash reports for a build are symbolicated.

The path can be one .sym file, a directory (searched recursively for .sym
files, which are zipped for you), or a .zip of .sym files. Limits: 512 MB per
.sym file, 200 files and 2 GB uncompressed per upload, 1 GB upload size. Every
.sym file must start with a Breakpad MODULE line.

Symbols are private: only the game's developers can list or delete them, on
the web or through MCP. Uploading is only possible here, with the game's
deploy key (KORVANE_ACCESS_TOKEN and KORVANE_SECRET_KEY).)",
      .example =
          R"(  gantrix symbols --build-id 5f1c2d3e-0000-4000-8000-000000000000 build/game.sym
  gantrix symbols --build-id "$KORVANE_GAMES_BUILD_ID" build/symbols/)",
      .options = {{.name = "build-id",
                   .help = "Build uid the symbols belong to (required)",
                   .required = true}},
      .args = cli::exactArgs(1),
      .run = handler(runSymbols),
  };
  // Adds the flag that runSymbols branches on through context.dryRun().
  addDryRunFlag(command);
  return command;
}

}  // namespace gantrix
