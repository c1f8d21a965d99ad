/*
 * Merges the app options over the manifest's app record and validates the result. appFromCmd goes
 * first and leaves the text as typed; validateApp then trims, lowercases and checks it in place.
 * Both insist that a name comes with an id, since either source may supply one without the other.
 */
#include "manifest/app_validation.h"

#include <string>

#include <fmt/format.h>

#include "core/error.h"
#include "store/limits.h"
#include "store/patterns.h"
#include "sys/paths.h"
#include "text/trim.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

// Unicode code points; a byte that starts no valid sequence counts as one.
size_t characterCount(std::string_view text) {
  size_t count = 0;
  for (unsigned char byte : text)
    if ((byte & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

void validateApp(std::optional<AppSpec>& app) {
  if (!app) return;
  // Normalised before the pattern is tried, so " Demo " is accepted and kept as "demo".
  app->id = lowerASCII(trimSpace(app->id));
  app->name = std::string(trimSpace(app->name));
  if (app->id.empty()) {
    if (app->name.empty()) return;
    throw usageError("asset.app.name needs asset.app.id");
  }
  if (!matchesWhole(appIDPattern(), app->id))
    throw usageError(
        fmt::format("asset.app.id must be 1-32 lowercase letters, digits or dashes (got {})",
                    gantrix::quoted(app->id)));
  // Counted in characters, so 80 two-byte letters fit although they take 160 bytes.
  if (characterCount(app->name) > kMaxAppNameCharacters)
    throw usageError("asset.app.name is limited to 80 characters");
}

void addAppFlags(cli::Command& command) {
  command.options.push_back(
      {.name = "app",
       .help = "App id within the project: 1-32 lowercase letters, digits or dashes (default: "
               "the main app)"});
  command.options.push_back(
      {.name = "app-name",
       .help = "Display name for the app, shown on the downloads page (needs an app id)"});
}

std::optional<AppSpec> appFromCmd(const cli::OptionValues& options,
                                  const std::optional<AppSpec>& fileApp) {
  std::string id = options.text("app");
  std::string name = options.text("app-name");
  // An id of only spaces in the file does not count, as validateApp would trim it to nothing.
  bool fileHasID = fileApp && !trimSpace(fileApp->id).empty();
  if (!trimSpace(name).empty() && trimSpace(id).empty() && !fileHasID)
    throw usageError("--app-name needs --app (or asset.app.id in the file)");
  if (id.empty() && name.empty()) return fileApp;
  // Each option replaces its own field: a file with id "demo" and name "Demo" under --app beta
  // gives id "beta" and still the name "Demo".
  AppSpec app = fileApp.value_or(AppSpec{});
  if (!id.empty()) app.id = id;
  if (!name.empty()) app.name = name;
  return app;
}

}  // namespace gantrix
