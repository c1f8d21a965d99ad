/*
 * Creates or reuses one platform build and uploads the listed files to it as a zip, with optional
 * symbols. runAddfiles parses the YAML and lays the command-line options over it, then
 * processFiles passes local checks, a lookup of the build, packing, and finally sending or
 * previewing to runInOrder. The steps share their results through locals of processFiles: the file
 * list, the found build, the packed archive and the prepared symbols. The preview is worded from
 * the same found build and archive summary that the upload would use, so its checksum is that of a
 * really packed archive.
 */
#include "commands/addfiles_command.h"

#include <optional>
#include <ostream>

#include <fmt/format.h>

#include "archive/pack_check.h"
#include "archive/zip_names.h"
#include "builds/build_archive.h"
#include "builds/build_ids.h"
#include "builds/platform_build.h"
#include "builds/unchanged_file.h"
#include "builds/upload_check.h"
#include "commands/app_options.h"
#include "core/error.h"
#include "manifest/asset_validation.h"
#include "manifest/manifest_files.h"
#include "net/upload_session.h"
#include "run/credentials.h"
#include "run/dry_run.h"
#include "run/send_meter.h"
#include "run/send_order.h"
#include "run/source_date.h"
#include "run/transfer_meter.h"
#include "store/platform_choices.h"
#include "store/platforms.h"
#include "symbols/symbol_files.h"
#include "symbols/symbol_upload.h"
#include "text/terminal_text.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

std::vector<std::string> listedFiles(const FilesAsset& asset) {
  std::vector<std::string> files;
  for (const FileEntry& entry : asset.files) files.push_back(entry.file);
  return files;
}

// Existence first, with its own message; then what packing would refuse
// before reading a byte (a directory, colliding names), in packing's words.
void validateListedFiles(std::ostream& progress, const std::vector<std::string>& files) {
  // Both checks rethrow as usage errors, but only the second gets a prefix, because its wording
  // comes from packing and would not say which operation was refused.
  progress << "Validating files...\n";
  try {
    validateFiles(files);
  } catch (const Error& error) {
    throw usageError(error.text());
  }
  try {
    checkPackable(files);
  } catch (const Error& error) {
    throw usageError("failed to create zip: " + error.text());
  }
  progress << fmt::format("All {} files validated\n", files.size());
}

bool skipUnchanged(Context& context) {
  return context.options().boolean("skip-unchanged");
}

BuildResult uploadArchive(Context& context, net::Client& client, const FilesAsset& asset,
                          const std::optional<Json>& found, TempFile& archive,
                          const ZipSummary& summary) {
  std::ostream& progress = context.progress();
  // platformBuild takes the earlier lookup result and gives back the build to use. Everything
  // below works from this reply, not from `found`, which is empty when there was no matching
  // build.
  Json build = platformBuild(client, asset, found, progress);
  std::string buildID = buildIDOf(build);
  printBuildIDs(progress, build, asset.os, asset.arch, asset.channel);
  std::optional<Json> held;
  // The lookup happens only with --skip-unchanged. Without the option a file the build already
  // holds is sent again.
  if (skipUnchanged(context)) held = heldFile(build, summary.sha256);
  std::string fileUID;
  if (held) {
    // The raw UID is kept for the result; terminalText is applied only where it is printed.
    fileUID = textOf(*held, "file_uid");
    progress << fmt::format("The build already holds this file; nothing uploaded. File UID: {}\n",
                            terminalText(fileUID));
  } else {
    progress << "Uploading file...\n";
    SendMeter meter(context.liveLine(), "uploading");
    // Size and checksum come from packing and describe the archive exactly as written, so the file
    // must not change between packListedFiles and this call.
    Json reply = net::uploadBuildFile(client, progress,
                                      {.path = archive.path(),
                                       .file = &archive.file(),
                                       .size = summary.size,
                                       .checksum = summary.sha256,
                                       .buildID = buildID,
                                       .os = asset.os,
                                       .arch = asset.arch,
                                       .channel = asset.channel,
                                       .app = appID(asset.app)},
                                      context.retryPause(), meter.observer());
    fileUID = textOf(reply, "file_uid");
    progress << fmt::format("File uploaded. File UID: {}, status: {}\n", terminalText(fileUID),
                            terminalText(textOf(reply, "status")));
  }
  // The same result is filled in for an upload and for a skip. On a skip, fileUID is that of the
  // file already in the build and `skipped` is true.
  return {.buildID = buildID,
          .appID = textOf(build, "app_id"),
          .app = appID(asset.app),
          .os = asset.os,
          .arch = asset.arch,
          .channel = asset.channel,
          .fileUID = fileUID,
          .checksum = summary.sha256,
          .skipped = held.has_value()};
}

// The file the found build already holds, by checksum.
std::optional<Json> heldBy(const std::optional<Json>& found, const ZipSummary& summary) {
  return found ? heldFile(*found, summary.sha256) : std::nullopt;
}

std::vector<std::string> addfilesSteps(const FilesAsset& asset, const std::optional<Json>& found,
                                       const ZipSummary& summary, bool skipUnchanged) {
  // Reads like "linux/arm64 (beta)".
  std::string platform = fmt::format("{}/{} ({})", asset.os, asset.arch, asset.channel);
  std::vector<std::string> steps;
  if (found)
    steps.push_back(fmt::format("use the existing {} build {} for {}", asset.version,
                                buildIDOf(*found), platform));
  else
    steps.push_back(fmt::format("create a {} build for {}", asset.version, platform));
  // Looked up whatever the option says, so that the plan can also tell a user without
  // --skip-unchanged that the upload would be a repeat.
  std::optional<Json> held = heldBy(found, summary);
  // In the else branch a set `held` can only mean that the option is off, which is when the hint
  // about --skip-unchanged is added.
  if (held && skipUnchanged)
    steps.push_back(fmt::format("upload nothing: the build already holds this file (file UID {})",
                                terminalText(textOf(*held, "file_uid"))));
  else
    steps.push_back(fmt::format("upload {} (checksum {}){}", sizeText(summary.size), summary.sha256,
                                held ? " (the build already holds this file; --skip-unchanged "
                                       "would not send it again)"
                                     : ""));
  if (!asset.symbols.empty()) steps.push_back("upload the symbols in " + asset.symbols);
  return steps;
}

Json addfilesDryResult(const FilesAsset& asset, const std::optional<Json>& found,
                       const ZipSummary& summary, bool skipUnchanged) {
  // Unlike in the steps, the held file counts here only with --skip-unchanged, so that `skipped`
  // and the file UID match what uploadArchive would report. Without the option both stay unset
  // even when the checksum matches.
  std::optional<Json> held = skipUnchanged ? heldBy(found, summary) : std::nullopt;
  // The build and app IDs are empty when no build was found, because a new build has no ID until
  // it is created.
  BuildResult result{.buildID = found ? buildIDOf(*found) : "",
                     .appID = found ? textOf(*found, "app_id") : "",
                     .app = appID(asset.app),
                     .os = asset.os,
                     .arch = asset.arch,
                     .channel = asset.channel,
                     .fileUID = held ? textOf(*held, "file_uid") : "",
                     .checksum = summary.sha256,
                     .skipped = held.has_value()};
  return {{"builds", Json::array({buildResultJSON(result)})}, {"ok", true}};
}

void applyOptions(const cli::OptionValues& options, FilesAsset& asset) {
  // An empty option value means not given and leaves the field from the file alone. With channel
  // beta in the file, --channel stable replaces it, but --channel "" does not clear it.
  auto replace = [&options](const char* name, std::string& field) {
    std::string value = options.text(name);
    if (!value.empty()) field = value;
  };
  replace("os", asset.os);
  replace("arch", asset.arch);
  replace("channel", asset.channel);
  replace("engine-version", asset.engineVersion);
  replace("symbols", asset.symbols);
  asset.app = appFromCmd(options, asset.app);
}

// The asset as the options changed it, the listed files, the symbols: the
// file list when all of it holds. The symbols as checked (a directory packed)
// are kept in `symbols` for their upload.
std::vector<std::string> checkFilesLocally(std::ostream& progress, FilesAsset& asset,
                                           std::optional<SymbolUpload>& symbols) {
  // Runs after applyOptions, so the values given on the command line are checked along with those
  // from the file.
  validateFilesAsset(asset);
  std::vector<std::string> files = listedFiles(asset);
  validateListedFiles(progress, files);
  // `symbols` stays empty when none are asked for, and sendFiles goes by that, not by
  // asset.symbols, to decide on the symbol upload.
  if (!asset.symbols.empty()) symbols = prepareSymbols(asset.symbols);
  // Read again when packing; a value that is no time is refused here, before any request.
  sourceDateEpoch();
  return files;
}

// The archive is optional so that processFiles can declare the struct before packing has run.
// Until packListedFiles fills it, `archive` must not be dereferenced and the summary means
// nothing.
struct PackedFiles {
  std::optional<TempFile> archive;
  ZipSummary summary;
};

PackedFiles packListedFiles(Context& context, const std::vector<std::string>& files) {
  std::ostream& progress = context.progress();
  PackedFiles packed{.archive = createArchiveFile()};
  progress << "Creating zip file...\n";
  {
    // The block ends the meter's life before the next progress lines are written.
    TransferMeter meter(context.liveLine(), "zipping and checksumming", 0);
    packed.summary = packBuildFiles(*packed.archive, files, meter.observer());
  }
  // The checksum was worked out while the archive was written.
  progress << "Calculating checksum...\n";
  progress << fmt::format("Checksum: {} ({})\n", packed.summary.sha256,
                          sizeText(packed.summary.size));
  return packed;
}

// The build (found or created), the archive, then the symbols.
void sendFiles(Context& context, net::Client& client, const FilesAsset& asset,
               const std::optional<Json>& found, PackedFiles& packed,
               std::optional<SymbolUpload>& symbols) {
  std::ostream& progress = context.progress();
  // Dereferences the archive, so packing must have run first.
  BuildResult result =
      uploadArchive(context, client, asset, found, *packed.archive, packed.summary);
  // Nothing below reads the archive again; the check and the report need only the checksum, which
  // is held in `result`.
  packed.archive->remove();  // before the symbols: a build archive can take gigabytes
  const bool verify = context.options().boolean("verify");
  // Also done when the upload was skipped, since the result then carries the same checksum. It
  // comes before the symbols, so if it throws, they are not sent and no JSON is written.
  if (verify) verifyUpload(context, client, asset, result.buildID, result.checksum);
  if (symbols) {
    SendMeter meter(context.liveLine(), "uploading");
    Json reply = uploadSymbols(client, progress, result.buildID, *symbols, context.retryPause(),
                               meter.observer());
    // Without symbols the count keeps its initial value. The JSON is built further down so that it
    // includes this number.
    result.symbols = int64Of(member(reply, "count"));
    progress << fmt::format("Uploaded {} symbol file(s).\n", result.symbols);
  }
  progress << "Upload completed successfully\n";
  if (context.json()) {
    Json reply = {{"builds", Json::array({buildResultJSON(result)})}, {"ok", true}};
    // Reached only after verifyUpload has returned without throwing. The key is left out, not set
    // to false, when the check was not asked for.
    if (verify) reply["verified"] = true;
    context.emit(reply);
  }
}

void runAddfiles(Context& context) {
  std::string assetPath = context.options().text("asset");
  ParsedConfig config = parseYAML(assetPath, context.err());
  // The spec is tested before the client is made, so a wrong file is reported ahead of a problem
  // with the credentials.
  if (config.spec != "addfiles")
    throw usageError(fmt::format("{} has spec {}; gantrix addfiles needs spec: addfiles", assetPath,
                                 quoted(config.spec)));
  // A missing asset is passed over here and refused at the start of processFiles, which has to
  // test for it anyway as it can be called from outside this file.
  if (config.filesAsset) applyOptions(context.options(), *config.filesAsset);
  net::Client client = deployClient(context, UploadService::used);
  processFiles(context, client, config);
}

}  // namespace

// Works on a config that is already parsed and has its options applied; `config` is changed in
// place, as the local checks take the asset by a non-const reference.
void processFiles(Context& context, net::Client& client, ParsedConfig& config) {
  if (!config.filesAsset) throw usageError("files asset is missing");
  FilesAsset& asset = *config.filesAsset;
  // These locals carry results from one step to the next. The lambdas hold them by reference, so
  // they must outlive the runInOrder call, and each step relies on the earlier ones: packing needs
  // `files`, sending needs `found`, `packed` and `symbols`.
  std::vector<std::string> files;
  std::optional<Json> found;
  PackedFiles packed;
  std::optional<SymbolUpload> symbols;
  runInOrder(
      {.checkLocally = [&] { files = checkFilesLocally(context.progress(), asset, symbols); },
       .readFirst = [&] { found = findPlatformBuild(client, asset); },
       .prepare = [&] { packed = packListedFiles(context, files); },
       .send = [&] { sendFiles(context, client, asset, found, packed, symbols); },
       .preview =
           [&] {
             // Read once, so that the printed steps and the JSON result describe the same choice.
             bool skip = skipUnchanged(context);
             finishDryRun(context, addfilesSteps(asset, found, packed.summary, skip),
                          addfilesDryResult(asset, found, packed.summary, skip));
           }},
      context.dryRun());
}

// The option names are the strings that runAddfiles, applyOptions, skipUnchanged and sendFiles
// look up, so renaming one means changing it in both places. The names os, arch, channel,
// engine-version and symbols each override the field of that meaning in the YAML file.
cli::Command addfilesCommand() {
  cli::Command command{
      .use = "addfiles --asset addfiles.yml",
      .shortHelp = "Create a platform build and upload its files from an addfiles.yml",
      .longHelp =
          R"(Create one platform build and upload its files (spec: addfiles). The listed
files are zipped, checksummed and uploaded: in one streamed request up to
64 MB, otherwise in 16 MB chunks that resume after a dropped connection and
retry rate limits and server errors with backoff. Build files can be up to
5 GB.

If a build with the same version, type, OS, arch and channel already exists
(for example from gantrix build), the files are added to it and its title,
description and changelog are kept. Otherwise a new build is created.

Set symbols (or --symbols) to upload Breakpad symbols for the build.

Platform values:
  os       windows, macos, linux, android, ios, web
  arch     x86_64, x86, arm64, arm32, arm, universal, wasm32, wasm
  channel  1-32 lowercase letters, digits, - or _ (default stable)

Authentication uses the game's deploy key, issued on the game's dashboard
(or through MCP request_deploy_key):

  KORVANE_ACCESS_TOKEN   access token (or --access)
  KORVANE_SECRET_KEY     secret key (or --secret-stdin; avoid --secret)

Issuing a new deploy key invalidates the previous one.)",
      .example =
          R"(  gantrix addfiles --asset addfiles.yml
  gantrix addfiles --asset addfiles.yml --os linux --arch arm64 --channel beta
  gantrix addfiles --asset addfiles.yml --symbols build/game.sym --json)",
      .options = {{.name = "asset", .help = "Path to addfiles.yml (required)", .required = true},
                  {.name = "os",
                   .help = fmt::format("OS: {}", osChoices),
                   .choices = osChoiceList()},
                  {.name = "arch",
                   .help = fmt::format("Arch: {}", archChoices),
                   .choices = archChoiceList()},
                  {.name = "channel", .help = fmt::format("Channel: {}", channelRule)},
                  {.name = "engine-version",
                   .help = "Korvane/Godot engine version, like 4.3 or 4.3.0-beta.2"},
                  {.name = "symbols",
                   .help = "Breakpad symbols to upload for the build: a .sym file, a directory "
                           "of .sym files, or a .zip"},
                  {.name = "skip-unchanged",
                   .type = cli::OptionType::Bool,
                   .help = "Upload nothing when the build already holds a file with the same "
                           "checksum"},
                  {.name = "verify",
                   .type = cli::OptionType::Bool,
                   .help = "After the upload, confirm that the store lists the file in the "
                           "build (asks again for up to 30s)"}},
      .args = cli::noArgs(),
      .run = handler(runAddfiles)};
  // These helpers extend the finished command, which is why it is a local variable here and not
  // returned straight from the braces.
  addAppFlags(command);
  addDryRunFlag(command);
  return command;
}

}  // namespace gantrix
