#include "builds/build_command.h"

#include <ostream>

#include <fmt/format.h>

#include "builds/build_ids.h"
#include "builds/build_images.h"
#include "builds/build_request.h"
#include "core/error.h"
#include "manifest/app_validation.h"
#include "manifest/asset_validation.h"
#include "manifest/manifest_files.h"
#include "net/service_error.h"
#include "run/credentials.h"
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

// Symbols belong to exactly one build; the directory is packed here only to
// check it, and packed again for the upload.
void checkSymbols(const std::string& path, size_t platforms) {
  if (platforms != 1)
    throw usageError(
        "symbols belong to one build: use a single platform (--os/--arch) with --symbols, or "
        "run gantrix symbols per build_id");
  prepareSymbols(path).cleanup();
}

buildResult createBuild(Context& context, net::Client& client, const BuildAsset& asset,
                        const PlatformSpec& platform) {
  Json body = buildRequestBody(asset, platform);
  context.progress() << "Uploading build information...\n";
  Json reply = client.PostJSON("/tool/upload/build", body);
  std::string id = buildIDOf(reply);
  if (id.empty()) throw net::apiError(200, 0, "the service did not return a build_id");
  printBuildIDs(context.progress(), reply, platform.OS, platform.Arch, platform.Channel);
  return {.BuildID = id,
          .AppID = textOf(reply, "app_id"),
          .App = appID(asset.App),
          .OS = platform.OS,
          .Arch = platform.Arch,
          .Channel = platform.Channel};
}

Json resultJSON(const std::vector<buildResult>& results, const std::optional<mediaState>& media) {
  Json builds = Json::array();
  for (const buildResult& result : results) builds.push_back(buildResultJSON(result));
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
    asset.Platforms.clear();
    if (!os.empty()) asset.OS = os;
    if (!arch.empty()) asset.Arch = arch;
    if (!channel.empty()) asset.Channel = channel;
    if (asset.OS.empty())
      throw usageError(fmt::format("--arch and --channel need --os (or os in {})", assetPath));
  }
  std::string engineVersion = options.text("engine-version");
  if (!engineVersion.empty()) asset.EngineVersion = engineVersion;
  std::string symbols = options.text("symbols");
  if (!symbols.empty()) asset.Symbols = symbols;
  asset.App = appFromCmd(options, asset.App);
}

void runBuild(Context& context) {
  std::string assetPath = context.options().text("asset");
  ParsedConfig config = ParseYAML(assetPath, context.err());
  if (config.Spec != "build")
    throw usageError(fmt::format("{} has spec {}; gantrix build needs spec: build", assetPath,
                                 quoted(config.Spec)));
  if (config.BuildAsset) applyOptions(context.options(), assetPath, *config.BuildAsset);
  net::Client client = deployClient(context);
  ProcessBuild(context, client, config);
}

}  // namespace

std::vector<PlatformSpec> buildPlatforms(const BuildAsset& asset) {
  std::vector<PlatformSpec> platforms;
  for (const PlatformSpec& entry : asset.Platforms) {
    if (entry.OS.empty()) continue;
    platforms.push_back(
        {entry.OS, orDefault(entry.Arch, "x86_64"), orDefault(entry.Channel, "stable")});
  }
  if (!platforms.empty()) return platforms;
  if (!asset.OS.empty())
    return {{asset.OS, orDefault(asset.Arch, "x86_64"), orDefault(asset.Channel, "stable")}};
  return {PlatformSpec{}};
}

void ProcessBuild(Context& context, net::Client& client, ParsedConfig& config) {
  if (!config.BuildAsset) throw usageError("build asset is missing");
  BuildAsset& asset = *config.BuildAsset;
  validateBuildAsset(asset);
  std::vector<PlatformSpec> platforms = buildPlatforms(asset);
  if (!asset.Symbols.empty()) checkSymbols(asset.Symbols, platforms.size());
  checkBuildImages(asset);

  std::vector<buildResult> results;
  for (const PlatformSpec& platform : platforms)
    results.push_back(createBuild(context, client, asset, platform));
  if (!asset.Symbols.empty()) {
    Json reply = uploadSymbols(client, context.progress(), results.front().BuildID, asset.Symbols);
    results.front().Symbols = int64Of(member(reply, "count"));
    context.progress() << fmt::format("Uploaded {} symbol file(s).\n", results.front().Symbols);
  }
  std::optional<mediaState> media;
  if (hasBuildImages(asset)) {
    media = uploadBuildImages(client, asset, context.progress());
    if (media && !context.json()) printMedia(context.progress(), *media);
  }
  context.progress() << "Upload completed successfully\n";
  if (context.json()) context.emit(resultJSON(results, media));
}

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
  return command;
}

}  // namespace gantrix
