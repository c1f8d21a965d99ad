/*
 * Turns command-line options into a starter addfiles.yml. The platform and engine version are
 * validated first, then the optional directory is scanned and the app options are built and
 * checked; the manifest is written last, so a failure in an earlier step leaves no new file
 * behind. Status lines go to the context's progress stream.
 */
#include <ostream>

#include <fmt/format.h>

#include "commands/app_options.h"
#include "commands/starter_commands.h"
#include "core/error.h"
#include "manifest/app_validation.h"
#include "manifest/engine_version.h"
#include "manifest/manifest_yaml.h"
#include "manifest/platform_validation.h"
#include "manifest/scan.h"
#include "manifest/starter_file.h"
#include "run/context.h"
#include "store/platform_choices.h"
#include "store/platforms.h"

namespace gantrix {
namespace {

// Empty text counts as not given: optionOr("", "windows") gives "windows", while optionOr("linux",
// "windows") gives "linux".
std::string optionOr(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

// Lists the directory's files as manifest entries, with only the file path set in each. A
// directory that yields no paths is not an error here: it reports 0 files and returns an empty
// list.
std::vector<FileEntry> filesFrom(const std::string& directory, std::ostream& progress) {
  std::vector<std::string> paths;
  try {
    paths = scanFileDirectory(directory);
  } catch (const Error& error) {
    // A failed scan is treated as a mistake in the user's option, so it becomes a usage error
    // whatever kind it had before.
    throw usageError("error scanning files directory: " + error.text());
  }
  std::vector<FileEntry> files;
  files.reserve(paths.size());
  // The paths are moved out, leaving the strings in the old list unspecified; that is why the
  // count below is taken from the new list.
  for (std::string& path : paths) files.push_back({.file = std::move(path)});
  progress << fmt::format("Found {} file(s) in directory\n", files.size());
  return files;
}

void runSetfiles(Context& context) {
  const cli::OptionValues& options = context.options();
  // The channel is passed as given, with no fallback at this point, unlike os and arch. The asset
  // below takes all three from the validated result rather than from the raw options.
  PlatformSpec platform =
      validatePlatform(optionOr(options.text("os"), "windows"),
                       optionOr(options.text("arch"), "x86_64"), options.text("channel"));
  std::string engineVersion = validateEngineVersion(options.text("engine-version"));
  std::vector<FileEntry> files;
  // Without a directory the scan is skipped and the list stays empty; the manifest is still
  // written.
  if (std::string directory = options.text("files"); !directory.empty())
    files = filesFrom(directory, context.progress());
  std::optional<AppSpec> app = appFromCmd(options, std::nullopt);
  // Must come before the asset is built, because the app is moved into it there.
  validateApp(app);

  // The app and the file list are moved in, so neither local may be read after this. The fallbacks
  // "game" and "0.0.1" apply only to empty options.
  FilesAsset asset{.type = optionOr(options.text("type"), "game"),
                   .app = std::move(app),
                   .version = optionOr(options.text("version"), "0.0.1"),
                   .engineVersion = engineVersion,
                   .channel = platform.channel,
                   .os = platform.os,
                   .arch = platform.arch,
                   .symbols = options.text("symbols"),
                   .files = std::move(files)};
  writeStarterFile("addfiles.yml", {.version = "v1", .spec = "addfiles", .asset = toYAML(asset)});
  context.progress() << "Successfully generated addfiles.yml\n";
}

// The defaults named in these help texts are written out by hand. Those for version, os, type and
// arch repeat the fallbacks in runSetfiles, so a change to one needs the same change in the other.
// Only os and arch carry a list of choices.
std::vector<cli::Option> setfilesOptions() {
  return {
      {.name = "version", .help = "Version (default 0.0.1)"},
      {.name = "channel", .help = fmt::format("Channel: {} (default stable)", channelRule)},
      {.name = "os",
       .help = fmt::format("OS: {} (default windows)", osChoices),
       .choices = osChoiceList()},
      {.name = "type", .help = "Asset type (default game)"},
      {.name = "arch",
       .help = fmt::format("Arch: {} (default x86_64)", archChoices),
       .choices = archChoiceList()},
      {.name = "files", .help = "Directory of files to add"},
      {.name = "engine-version", .help = "Korvane/Godot engine version, like 4.3 or 4.3.0-beta.2"},
      {.name = "symbols",
       .help = "Breakpad symbols to upload for the build: a .sym file, a directory of .sym "
               "files, or a .zip"},
  };
}

}  // namespace

cli::Command setfilesCommand() {
  cli::Command command{
      .use = "setfiles",
      .shortHelp = "Write a starter addfiles.yml",
      .longHelp =
          R"(Write addfiles.yml in the current directory. --files adds every file in a directory.

Platform values:
  os       windows, macos, linux, android, ios, web
  arch     x86_64, x86, arm64, arm32, arm, universal, wasm32, wasm
  channel  1-32 lowercase letters, digits, - or _ (default stable))",
      .example =
          R"(  gantrix setfiles --files build/windows --os windows --arch x86_64 --version 1.0.0
  gantrix setfiles --files build/linux --os linux --symbols build/symbols)",
      .options = setfilesOptions(),
      .args = cli::noArgs(),
      .run = handler(runSetfiles)};
  // Works on the finished command, so the app flags join the options set in the initializer above.
  addAppFlags(command);
  return command;
}

}  // namespace gantrix
