#include <ostream>

#include <fmt/format.h>

#include "commands/app_options.h"
#include "commands/starter_commands.h"
#include "core/error.h"
#include "manifest/app_validation.h"
#include "manifest/engine_version.h"
#include "manifest/manifest_yaml.h"
#include "manifest/scan.h"
#include "manifest/starter_file.h"
#include "run/context.h"
#include "store/limits.h"

namespace gantrix {
namespace {

MediaSpec galleryFrom(const std::string& directory, std::ostream& progress) {
  std::vector<std::string> images;
  try {
    images = scanImageDirectory(directory);
  } catch (const Error& error) {
    throw usageError("error scanning images directory: " + error.text());
  }
  if (images.size() > galleryMax)
    throw usageError(fmt::format("{} has {} images; the gallery holds at most {}", directory,
                                 images.size(), galleryMax));
  progress << fmt::format("Found {} image(s) in directory\n", images.size());
  return {.gallery = std::move(images)};
}

void runGenbuild(Context& context) {
  const cli::OptionValues& options = context.options();
  std::string images = options.text("images");
  std::string version = options.text("version");
  std::string engineVersion = validateEngineVersion(options.text("engine-version"));
  std::optional<MediaSpec> media;
  if (!images.empty()) media = galleryFrom(images, context.progress());
  std::optional<AppSpec> app = appFromCmd(options, std::nullopt);
  validateApp(app);

  BuildAsset asset{.title = "Untitled Build",
                   .type = "game",
                   .app = std::move(app),
                   .description = "No description provided",
                   .version = version.empty() ? "0.0.1" : version,
                   .engineVersion = engineVersion,
                   .media = std::move(media)};
  writeStarterFile("build.yml", {.version = "v1", .spec = "build", .asset = toYAML(asset)});
  context.progress() << "Successfully generated build.yml\n";
}

}  // namespace

cli::Command genbuildCommand() {
  cli::Command command{
      .use = "genbuild",
      .shortHelp = "Write a starter build.yml",
      .longHelp =
          R"(Write build.yml in the current directory with starter values. --images adds
the images in a directory to media.gallery.)",
      .example = "  gantrix genbuild --version 1.0.0 --engine-version 4.3 --images art/screenshots",
      .options = {{.name = "images",
                   .help = "Directory of gallery images to add (PNG, JPEG, GIF, WebP)"},
                  {.name = "version",
                   .help = "Build version (default 0.0.1, at most 32 characters)"},
                  {.name = "engine-version",
                   .help = "Korvane/Godot engine version, like 4.3 or 4.3.0-beta.2"}},
      .args = cli::noArgs(),
      .run = handler(runGenbuild)};
  addAppFlags(command);
  return command;
}

}  // namespace gantrix
