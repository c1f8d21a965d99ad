#include "commands/build_command.h"

#include <optional>
#include <ostream>

#include <fmt/format.h>

#include "builds/build_ids.h"
#include "builds/build_images.h"
#include "builds/build_plan.h"
#include "builds/build_request.h"
#include "builds/platform_build.h"
#include "commands/app_options.h"
#include "core/error.h"
#include "manifest/asset_validation.h"
#include "manifest/manifest_files.h"
#include "net/service_error.h"
#include "run/credentials.h"
#include "run/dry_run.h"
#include "run/send_meter.h"
#include "run/send_order.h"
#include "store/platform_choices.h"
#include "store/platforms.h"
#include "symbols/symbol_files.h"
#include "symbols/symbol_upload.h"
#include "text/terminal_text.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

std::string orDefault(const std::string& text, const char* fallback) {
  return text.empty() ? fallback : text;
}

// Symbols belong to exactly one build.
void checkSymbolsPlatforms(size_t platforms) {
  if (platforms != 1)
    throw usageError(
        "symbols belong to one build: use a single platform (--os/--arch) with --symbols, or "
        "run gantrix symbols per build_id");
}

// A build of the run, created or reused: its lines and its result.
BuildResult announced(Context& context, const BuildAsset& asset, const PlatformSpec& platform,
                      const Json& build) {
  printBuildIDs(context.progress(), build, platform.os, platform.arch, platform.channel);
  return {.buildID = buildIDOf(build),
          .appID = textOf(build, "app_id"),
          .app = appID(asset.app),
          .os = platform.os,
          .arch = platform.arch,
          .channel = platform.channel};
}

BuildResult createBuild(Context& context, net::Client& client, const BuildAsset& asset,
                        const PlatformSpec& platform) {
  Json body = buildRequestBody(asset, platform);
  context.progress() << "Uploading build information...\n";
  Json reply = client.postJSON("/tool/upload/build", body);
  if (buildIDOf(reply).empty())
    throw net::apiError(200, 0, "the service did not return a build_id");
  return announced(context, asset, platform, reply);
}

// The store's build for the platform, in place of a new one.
BuildResult reuseBuild(Context& context, const BuildAsset& asset, const PlatformSpec& platform,
                       const Json& found) {
  context.progress() << fmt::format("Reusing build {} for {}\n", terminalText(buildIDOf(found)),
                                    platformText(platform));
  BuildResult result = announced(context, asset, platform, found);
  result.reused = true;
  return result;
}

BuildChoices buildChoices(const cli::OptionValues& options) {
  return {.reuse = options.boolean("reuse"), .galleryOnce = options.boolean("gallery-once")};
}

Json resultJSON(const std::vector<BuildResult>& results, const std::optional<MediaState>& media) {
  Json builds = Json::array();
  for (const BuildResult& result : results) builds.push_back(buildResultJSON(result));
  Json json = Json::object();
  json["builds"] = std::move(builds);
  if (media) json["media"] = mediaJSON(*media);
  json["ok"] = true;
  return json;
}

// The manifest as the options change it: any of --os, --arch, --channel
// replaces the platform list with the single top-level platform.
void applyOptions(const cli::OptionValues& options, const std::string& assetPath,
                  BuildAsset& asset) {
  std::string os = options.text("os");
  std::string arch = options.text("arch");
  std::string channel = options.text("channel");
  if (!os.empty() || !arch.empty() || !channel.empty()) {
    asset.platforms.clear();
    if (!os.empty()) asset.os = os;
    if (!arch.empty()) asset.arch = arch;
    if (!channel.empty()) asset.channel = channel;
    if (asset.os.empty())
      throw usageError(fmt::format("--arch and --channel need --os (or os in {})", assetPath));
  }
  std::string engineVersion = options.text("engine-version");
  if (!engineVersion.empty()) asset.engineVersion = engineVersion;
  std::string symbols = options.text("symbols");
  if (!symbols.empty()) asset.symbols = symbols;
  asset.app = appFromCmd(options, asset.app);
}

// The asset as the options changed it, the symbols, the images: the
// platforms to build when all of it holds. The symbols as checked (a
// directory packed) are kept in `symbols` for their upload.
std::vector<PlatformSpec> checkBuildLocally(BuildAsset& asset, const BuildChoices& choices,
                                            std::optional<SymbolUpload>& symbols) {
  checkBuildChoices(choices);
  validateBuildAsset(asset);
  std::vector<PlatformSpec> platforms = buildPlatforms(asset);
  if (!asset.symbols.empty()) {
    checkSymbolsPlatforms(platforms.size());
    symbols = prepareSymbols(asset.symbols);
  }
  checkBuildImages(asset);
  return platforms;
}

// Says what a real run would do, from the reads it would make and the
// store's builds of every platform.
void previewBuild(Context& context, net::Client& client, const BuildAsset& asset,
                  const std::vector<PlatformSpec>& platforms, const BuildChoices& choices) {
  BuildPlan plan = planBuild(client, asset, platforms, choices, true);
  finishDryRun(context, plannedSteps(asset, platforms, plan),
               plannedResult(asset, platforms, plan));
}

// The builds one platform after another (with --reuse, after the reads that
// find them and the gallery's room), then the symbols, then the images.
void sendBuild(Context& context, net::Client& client, const BuildAsset& asset,
               const std::vector<PlatformSpec>& platforms, const BuildChoices& choices,
               std::optional<SymbolUpload>& symbols) {
  BuildPlan plan = planBuild(client, asset, platforms, choices, false);
  std::vector<BuildResult> results;
  for (size_t i = 0; i < platforms.size(); ++i)
    results.push_back(plan.reuses(i) ? reuseBuild(context, asset, platforms[i], *plan.existing[i])
                                     : createBuild(context, client, asset, platforms[i]));
  if (symbols) {
    SendMeter meter(context.liveLine(), "uploading");
    Json reply = uploadSymbols(client, context.progress(), results.front().buildID, *symbols,
                               context.retryPause(), meter.observer());
    results.front().symbols = int64Of(member(reply, "count"));
    context.progress() << fmt::format("Uploaded {} symbol file(s).\n", results.front().symbols);
  }
  std::optional<MediaState> media;
  if (hasBuildImages(asset)) {
    media = uploadBuildImages(client, asset, context.progress(), plan.addGallery);
    if (media && !context.json()) printMedia(context.progress(), *media);
  }
  context.progress() << "Upload completed successfully\n";
  if (context.json()) context.emit(resultJSON(results, media));
}

void runBuild(Context& context) {
  std::string assetPath = context.options().text("asset");
  ParsedConfig config = parseYAML(assetPath, context.err());
  if (config.spec != "build")
    throw usageError(fmt::format("{} has spec {}; gantrix build needs spec: build", assetPath,
                                 quoted(config.spec)));
  if (config.buildAsset) applyOptions(context.options(), assetPath, *config.buildAsset);
  bool symbols = config.buildAsset && !config.buildAsset->symbols.empty();
  net::Client client = deployClient(context, symbols ? UploadService::used : UploadService::unused);
  processBuild(context, client, config);
}

}  // namespace

std::vector<PlatformSpec> buildPlatforms(const BuildAsset& asset) {
  std::vector<PlatformSpec> platforms;
  for (const PlatformSpec& entry : asset.platforms) {
    if (entry.os.empty()) continue;
    platforms.push_back(
        {entry.os, orDefault(entry.arch, "x86_64"), orDefault(entry.channel, "stable")});
  }
  if (!platforms.empty()) return platforms;
  if (!asset.os.empty())
    return {{asset.os, orDefault(asset.arch, "x86_64"), orDefault(asset.channel, "stable")}};
  return {PlatformSpec{}};
}

void processBuild(Context& context, net::Client& client, ParsedConfig& config) {
  if (!config.buildAsset) throw usageError("build asset is missing");
  BuildAsset& asset = *config.buildAsset;
  std::vector<PlatformSpec> platforms;
  BuildChoices choices = buildChoices(context.options());
  std::optional<SymbolUpload> symbols;
  // Nothing to pack, so no read before the send step; with --reuse its
  // reads come before the first build's creation.
  runInOrder({.checkLocally = [&] { platforms = checkBuildLocally(asset, choices, symbols); },
              .send = [&] { sendBuild(context, client, asset, platforms, choices, symbols); },
              .preview = [&] { previewBuild(context, client, asset, platforms, choices); }},
             context.dryRun());
}

cli::Command buildCommand() {
  cli::Command command{
      .use = "build --asset build.yml",
      .shortHelp = "Create builds (one build_id per platform) from a build.yml",
      .longHelp =
          R"(Create builds from a build.yml (spec: build). Each platform in the file gets
its own build_id, printed for crash reporters and CI. --os/--arch/--channel
replace the file's platforms with a single one, for CI matrices.

The file can also set engine_version, media (cover, thumbnail, gallery) and
symbols. Symbols need exactly one platform. Everything is validated locally
before anything is sent.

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
          R"(  gantrix build --asset build.yml
  gantrix build --asset build.yml --os windows --arch x86_64 --symbols build/symbols
  gantrix build --asset build.yml --engine-version 4.3 --json)",
      .options = {{.name = "asset", .help = "Path to build.yml (required)", .required = true},
                  {.name = "os",
                   .help = fmt::format("OS: {}. Replaces the file's platforms", osChoices),
                   .choices = osChoiceList()},
                  {.name = "arch",
                   .help = fmt::format("Arch: {} (default x86_64)", archChoices),
                   .choices = archChoiceList()},
                  {.name = "channel", .help = fmt::format("Channel: {}", channelRule)},
                  {.name = "engine-version",
                   .help = "Korvane/Godot engine version, like 4.3 or 4.3.0-beta.2"},
                  {.name = "symbols",
                   .help = "Breakpad symbols to upload for the build: a .sym file, a directory "
                           "of .sym files, or a .zip (needs a single platform)"},
                  {.name = "reuse",
                   .type = cli::OptionType::Bool,
                   .help = "Use the store's build of the same version, type, platform and app "
                           "instead of creating another (for reruns)"},
                  {.name = "gallery-once",
                   .type = cli::OptionType::Bool,
                   .help = "With --reuse: add the gallery images only when a build is created, "
                           "so a rerun leaves the gallery as it is"}},
      .args = cli::noArgs(),
      .run = handler(runBuild)};
  addAppFlags(command);
  addDryRunFlag(command);
  return command;
}

}  // namespace gantrix
