#include "builds/build_command.h"

#include <ostream>

#include <fmt/format.h>

#include "builds/build_ids.h"
#include "builds/build_images.h"
#include "builds/build_request.h"
#include "builds/platform_build.h"
#include "core/error.h"
#include "manifest/app_validation.h"
#include "manifest/asset_validation.h"
#include "manifest/manifest_files.h"
#include "net/service_error.h"
#include "run/credentials.h"
#include "run/dry_run.h"
#include "run/send_order.h"
#include "store/platform_choices.h"
#include "store/platforms.h"
#include "symbols/symbol_files.h"
#include "symbols/symbol_upload.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

std::string orDefault(const std::string& text, const char* fallback) {
  return text.empty() ? fallback : text;
}

// Symbols belong to exactly one build.
void checkSymbolsPlatforms(size_t platforms) {
  // The count is that of buildPlatforms, not of the manifest's list. A manifest without any
  // platform yields one blank entry, so it passes with 1; windows and linux together give 2 and
  // are refused.
  if (platforms != 1)
    throw usageError(
        "symbols belong to one build: use a single platform (--os/--arch) with --symbols, or "
        "run gantrix symbols per build_id");
}

// Sends one request for one platform and keeps what the later steps need from the reply. The
// platform fields in the result are the ones requested, not ones read back from the service.
BuildResult createBuild(Context& context, net::Client& client, const BuildAsset& asset,
                        const PlatformSpec& platform) {
  Json body = buildRequestBody(asset, platform);
  context.progress() << "Uploading build information...\n";
  Json reply = client.postJSON("/tool/upload/build", body);
  std::string id = buildIDOf(reply);
  // A reply that was accepted but carries no ID is treated as a service error, because the symbol
  // upload and the printed result would otherwise go on with an empty build ID.
  if (id.empty()) throw net::apiError(200, 0, "the service did not return a build_id");
  printBuildIDs(context.progress(), reply, platform.os, platform.arch, platform.channel);
  return {.buildID = id,
          .appID = textOf(reply, "app_id"),
          .app = appID(asset.app),
          .os = platform.os,
          .arch = platform.arch,
          .channel = platform.channel};
}

// An empty OS marks the blank entry that buildPlatforms returns when the manifest names no
// platform, so its arch and channel are not printed.
std::string platformText(const PlatformSpec& platform) {
  if (platform.os.empty()) return "no platform";
  return fmt::format("{}/{} ({})", platform.os, platform.arch, platform.channel);
}

std::vector<std::string> buildSteps(const BuildAsset& asset,
                                    const std::vector<PlatformSpec>& platforms,
                                    const std::optional<Json>& existing) {
  std::vector<std::string> steps;
  for (const PlatformSpec& platform : platforms)
    steps.push_back(fmt::format("create a {} build for {}", asset.version, platformText(platform)));
  // Creating never reuses; a second build of the same version is worth a word.
  if (existing)
    steps.back() += fmt::format(" (the store already has build {} for {})", buildIDOf(*existing),
                                platformText(platforms.front()));
  if (!asset.symbols.empty()) steps.push_back("upload the symbols in " + asset.symbols);
  if (hasBuildImages(asset)) steps.push_back("upload the store page images");
  return steps;
}

// Gives one entry per planned platform, with the build ID left empty since nothing has been
// created.
Json buildDryResult(const BuildAsset& asset, const std::vector<PlatformSpec>& platforms) {
  Json builds = Json::array();
  for (const PlatformSpec& platform : platforms)
    builds.push_back(buildResultJSON({.app = appID(asset.app),
                                      .os = platform.os,
                                      .arch = platform.arch,
                                      .channel = platform.channel}));
  return {{"builds", std::move(builds)}, {"ok", true}};
}

// The "media" key appears only when images were handled, so a reader of the output can tell "no
// images" from an empty media state.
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
    // Emptying the list makes buildPlatforms fall back to the top-level fields. A file listing
    // windows and linux, with os: macos at the top level and no arch or channel there, gives a
    // single macos/arm64 (stable) build for --arch arm64.
    asset.platforms.clear();
    if (!os.empty()) asset.os = os;
    if (!arch.empty()) asset.arch = arch;
    if (!channel.empty()) asset.channel = channel;
    // Tested after merging, so an os in the file is enough for --arch alone. Without an OS,
    // buildPlatforms would return the blank platform and the given arch or channel would be
    // dropped silently.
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
// platforms to build when all of it holds.
std::vector<PlatformSpec> checkBuildLocally(BuildAsset& asset) {
  validateBuildAsset(asset);
  std::vector<PlatformSpec> platforms = buildPlatforms(asset);
  if (!asset.symbols.empty()) {
    checkSymbolsPlatforms(platforms.size());
    // A directory is packed here only to check it, and again for the upload.
    prepareSymbols(asset.symbols).cleanup();
  }
  checkBuildImages(asset);
  return platforms;
}

// Says what a real run would create; the store's build of the same version
// and first platform, when it has one, is worth a word.
void previewBuild(Context& context, net::Client& client, const BuildAsset& asset,
                  const std::vector<PlatformSpec>& platforms) {
  const PlatformSpec& first = platforms.front();
  std::optional<Json> existing = findBuild(client, asset.type, asset.version, appID(asset.app),
                                           first.os, first.arch, first.channel);
  finishDryRun(context, buildSteps(asset, platforms, existing), buildDryResult(asset, platforms));
}

// The builds one platform after another, then the symbols, then the images.
void sendBuild(Context& context, net::Client& client, const BuildAsset& asset,
               const std::vector<PlatformSpec>& platforms) {
  std::vector<BuildResult> results;
  for (const PlatformSpec& platform : platforms)
    results.push_back(createBuild(context, client, asset, platform));
  if (!asset.symbols.empty()) {
    Json reply = uploadSymbols(client, context.progress(), results.front().buildID, asset.symbols,
                               context.retryPause(), context.liveLine());
    results.front().symbols = int64Of(member(reply, "count"));
    context.progress() << fmt::format("Uploaded {} symbol file(s).\n", results.front().symbols);
  }
  std::optional<MediaState> media;
  if (hasBuildImages(asset)) {
    media = uploadBuildImages(client, asset, context.progress());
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
  // Options go in before processBuild validates, so the merged values are the ones checked. A
  // missing build asset is left for processBuild to report.
  if (config.buildAsset) applyOptions(context.options(), assetPath, *config.buildAsset);
  net::Client client = deployClient(context);
  processBuild(context, client, config);
}

}  // namespace

// The result is never empty, which processBuild relies on when it calls front(). Listed platforms
// win over the top-level one, and a manifest with neither still gets one blank entry, so one build
// is created without a platform.
std::vector<PlatformSpec> buildPlatforms(const BuildAsset& asset) {
  std::vector<PlatformSpec> platforms;
  for (const PlatformSpec& entry : asset.platforms) {
    // An entry without an OS is skipped, not completed with defaults. If the whole list is skipped
    // this way, the top-level platform is used as though no list had been given.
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
  // Nothing to pack, so no read before the first build's creation.
  runInOrder({.checkLocally = [&] { platforms = checkBuildLocally(asset); },
              .send = [&] { sendBuild(context, client, asset, platforms); },
              .preview = [&] { previewBuild(context, client, asset, platforms); }},
             context.dryRun());
}

// Describes the command to the option parser. The platform options set no default, although the
// help names x86_64: applyOptions must see them empty to know that the file's platform list
// stands, and buildPlatforms fills in the defaults later.
cli::Command buildCommand() {
  cli::Command command{
      .use = "build --asset build.yml",
      .shortHelp = "Create builds (one build_id per platform) from a build.yml",
      .longHelp =
          "Create builds from a build.yml (spec: build). Each platform in the file gets\nits own "
          "build_id, printed for crash reporters and CI. --os/--arch/--channel\nreplace the "
          "file's platforms with a single one, for CI matrices.\n\nThe file can also set "
          "engine_version, media (cover, thumbnail, gallery) and\nsymbols. Symbols need exactly "
          "one platform. Everything is validated locally\nbefore anything is sent.\n\nPlatform "
          "values:\n  os       windows, macos, linux, android, ios, web\n  arch     x86_64, x86, "
          "arm64, arm32, arm, universal, wasm32, wasm\n  channel  1-32 lowercase letters, digits, "
          "- or _ (default stable)\n\nAuthentication uses the game's deploy key, issued on the "
          "game's dashboard\n(or through MCP request_deploy_key):\n\n  KORVANE_ACCESS_TOKEN   "
          "access token (or --access)\n  KORVANE_SECRET_KEY     secret key (or --secret-stdin; "
          "avoid --secret)\n\nIssuing a new deploy key invalidates the previous one.",
      .example =
          "  gantrix build --asset build.yml\n  gantrix build --asset build.yml --os windows "
          "--arch x86_64 --symbols build/symbols\n  gantrix build --asset build.yml "
          "--engine-version 4.3 --json",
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
                           "of .sym files, or a .zip (needs a single platform)"}},
      .args = cli::noArgs(),
      .run = handler(runBuild)};
  addAppFlags(command);
  addDryRunFlag(command);
  return command;
}

}  // namespace gantrix
