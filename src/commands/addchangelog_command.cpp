/*
 * Appends one changelog entry to build.yml in the current directory. The file is read and its spec
 * checked, its asset is turned into a BuildAsset, the entry is added, and the asset is put back
 * into the same Config for writing. The write comes last, so a failure in any earlier step leaves
 * the file as it was.
 */
#include <ostream>

#include <fmt/format.h>

#include "commands/starter_commands.h"
#include "core/error.h"
#include "manifest/asset_text.h"
#include "manifest/manifest_files.h"
#include "manifest/manifest_yaml.h"
#include "manifest/starter_file.h"
#include "manifest/yaml_error.h"
#include "run/context.h"
#include "store/limits.h"
#include "text/trim.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

Config readBuildFile() {
  Config config;
  try {
    config = readYAMLFile("build.yml");
  } catch (const Error& error) {
    // Reading problems are rethrown as usage errors that name the file, since the command takes no
    // path the user could look back at.
    throw usageError("error reading build.yml: " + error.text());
  }
  if (config.spec != "build")
    throw usageError(
        fmt::format("build.yml has spec {}, expected build", gantrix::quoted(config.spec)));
  return config;
}

// Typed the way the parsers type an asset, without their checks: a file that
// would not pass them still gets its entry.
BuildAsset buildAssetOf(const Config& config) {
  // Optional because the object is made in one try block and used in the next. The two steps fail
  // differently: making it ends in a plain error, reading the asset from it in a usage error.
  std::optional<AssetText> text;
  try {
    text.emplace(config.asset);
  } catch (const Error& error) {
    throw plainError(error.what());
  }
  try {
    return text->buildAsset();
  } catch (const Error& error) {
    throw usageError(std::string("failed to parse build asset: ") + error.what());
  }
}

void runAddchangelog(Context& context) {
  // Trimming comes before the test, so a value of spaces alone counts as missing and the stored
  // text has no outer blanks.
  std::string title(trimSpace(context.options().text("title")));
  std::string description(trimSpace(context.options().text("description")));
  if (title.empty() || description.empty())
    throw usageError("--title and --description are required");

  Config config = readBuildFile();
  BuildAsset asset = buildAssetOf(config);
  // Tested before the entry is added: with the limit of 100 that the help names, a file with 99
  // entries takes one more and a file with 100 is refused.
  if (asset.changelog.size() >= kMaxChangelogEntries)
    throw usageError(fmt::format("build.yml already has {} changelog entries (the limit)",
                                 kMaxChangelogEntries));
  asset.changelog.push_back({.title = title, .description = description});
  // Only the asset is replaced; the rest of the Config goes back as it was read.
  config.asset = toYAML(asset);
  writeStarterFile("build.yml", config);
  context.progress() << "Successfully added changelog entry to build.yml\n";
}

}  // namespace

cli::Command addchangelogCommand() {
  return {
      .use = "addchangelog --title T --description D",
      .shortHelp = "Append a changelog entry to build.yml",
      .longHelp =
          "Append a changelog entry to build.yml in the current directory (at most "
          "100 entries).",
      .example =
          "  gantrix addchangelog --title \"Fixed saves\" --description \"Saves no "
          "longer corrupt on exit.\"",
      .options = {{.name = "title", .help = "Changelog entry title (required)", .required = true},
                  {.name = "description",
                   .help = "Changelog entry description (required)",
                   .required = true}},
      .args = cli::noArgs(),
      .run = handler(runAddchangelog)};
}

}  // namespace gantrix
