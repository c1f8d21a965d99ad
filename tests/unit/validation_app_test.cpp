// The app record: its checks, and --app and --app-name laid over the file's.
#include <gtest/gtest.h>

#include <string>

#include "commands/app_options.h"
#include "core/error.h"
#include "manifest/app_validation.h"
#include "unit/usage_failure.h"

namespace gantrix {
namespace {

// Covers the two steps an app record goes through: appFromCmd merges the options into the file's
// record without normalising the id, and validateApp then trims, lowercases and checks the record
// in place. appOptions builds the option values for the merge from what addAppFlags declares, and
// failureOf turns a usage error into its text, so refusals are compared word for word.
TEST(AppValidationTest, NormalisesAndChecks) {
  std::optional<AppSpec> none;
  validateApp(none);
  EXPECT_FALSE(none);

  std::optional<AppSpec> app = AppSpec{.id = " My-App ", .name = "  Demo  "};
  validateApp(app);
  EXPECT_EQ(app->id, "my-app");
  EXPECT_EQ(app->name, "Demo");

  // A blank id without a name passes: it is trimmed to empty, and the record stays present rather
  // than being reset.
  std::optional<AppSpec> empty = AppSpec{.id = " ", .name = ""};
  validateApp(empty);
  EXPECT_TRUE(empty);
  EXPECT_EQ(empty->id, "");

  // Each "ü" takes two bytes in UTF-8, so this name is 160 bytes long. That it passes shows the
  // limit counts characters; the "x" added further down makes 81.
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "ü";
  std::optional<AppSpec> named = AppSpec{.id = "a", .name = eighty};
  validateApp(named);

  const std::pair<AppSpec, std::string> failing[] = {
      {{.name = "Demo"}, "asset.app.name needs asset.app.id"},
      {{.id = "-app"},
       "asset.app.id must be 1-32 lowercase letters, digits or dashes (got \"-app\")"},
      {{.id = "my_app"},
       "asset.app.id must be 1-32 lowercase letters, digits or dashes (got \"my_app\")"},
      {{.id = std::string(33, 'a')},
       "asset.app.id must be 1-32 lowercase letters, digits or "
       "dashes (got \"" +
           std::string(33, 'a') + "\")"},
      {{.id = "a", .name = eighty + "x"}, "asset.app.name is limited to 80 characters"},
  };
  for (const auto& [spec, want] : failing) {
    // validateApp modifies the record it is given, so each const row is copied first.
    std::optional<AppSpec> candidate = spec;
    EXPECT_EQ(failureOf([&] { validateApp(candidate); }), want);
  }
}

// An empty argument leaves its option unset, so "" means the flag was not given, not that it was
// given empty.
cli::OptionValues appOptions(const std::string& app, const std::string& appName) {
  cli::Command command;
  addAppFlags(command);
  cli::OptionValues values;
  for (const cli::Option& option : command.options) values.declare(option);
  if (!app.empty()) values.set("app", app);
  if (!appName.empty()) values.set("app-name", appName);
  return values;
}

TEST(AppFromCmdTest, OptionsOverTheFilesRecord) {
  const AppSpec fileApp{.id = "file-app", .name = "File Name"};

  EXPECT_FALSE(appFromCmd(appOptions("", ""), std::nullopt));
  EXPECT_EQ(appFromCmd(appOptions("", ""), fileApp)->name, "File Name");

  std::optional<AppSpec> replaced = appFromCmd(appOptions("Other", ""), fileApp);
  EXPECT_EQ(replaced->id, "Other");  // validateApp lowercases later
  EXPECT_EQ(replaced->name, "File Name");

  std::optional<AppSpec> renamed = appFromCmd(appOptions("", "New Name"), fileApp);
  EXPECT_EQ(renamed->id, "file-app");
  EXPECT_EQ(renamed->name, "New Name");

  std::optional<AppSpec> fresh = appFromCmd(appOptions("x", "X"), std::nullopt);
  EXPECT_EQ(fresh->id, "x");
  EXPECT_EQ(fresh->name, "X");

  const std::string kMessage = "--app-name needs --app (or asset.app.id in the file)";
  // An id of only blanks counts as missing, whether it comes from the file or from --app.
  EXPECT_EQ(failureOf([&] { appFromCmd(appOptions("", "Demo"), std::nullopt); }), kMessage);
  EXPECT_EQ(failureOf([&] { appFromCmd(appOptions("", "Demo"), AppSpec{.id = "  "}); }), kMessage);
  EXPECT_EQ(failureOf([&] { appFromCmd(appOptions(" ", "Demo"), std::nullopt); }), kMessage);
}

TEST(AppFromCmdTest, OptionsAreRegistered) {
  cli::Command command;
  addAppFlags(command);
  // Stops the test here on a wrong count, since the checks below index the options by position.
  ASSERT_EQ(command.options.size(), 2u);
  EXPECT_EQ(command.options[0].name, "app");
  EXPECT_EQ(command.options[0].help,
            "App id within the project: 1-32 lowercase letters, digits or dashes (default: the "
            "main app)");
  EXPECT_EQ(command.options[1].name, "app-name");
  EXPECT_EQ(command.options[1].help,
            "Display name for the app, shown on the downloads page (needs an app id)");
}

}  // namespace
}  // namespace gantrix
