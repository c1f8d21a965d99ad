#include "commands/app_options.h"

#include <string>

#include "core/error.h"
#include "text/trim.h"

namespace gantrix {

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
  bool fileHasID = fileApp && !trimSpace(fileApp->id).empty();
  if (!trimSpace(name).empty() && trimSpace(id).empty() && !fileHasID)
    throw usageError("--app-name needs --app (or asset.app.id in the file)");
  if (id.empty() && name.empty()) return fileApp;
  AppSpec app = fileApp.value_or(AppSpec{});
  if (!id.empty()) app.id = id;
  if (!name.empty()) app.name = name;
  return app;
}

}  // namespace gantrix
