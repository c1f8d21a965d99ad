// The app record: its checks, and --app and --app-name laid over the file's.
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "manifest/app_validation.h"
#include "unit/usage_failure.h"

namespace gantrix {
namespace {

TEST(AppValidationTest, NormalisesAndChecks) {
  std::optional<AppSpec> none;
  validateApp(none);
  EXPECT_FALSE(none);

  std::optional<AppSpec> app = AppSpec{.ID = " My-App ", .Name = "  Demo  "};
  validateApp(app);
  EXPECT_EQ(app->ID, "my-app");
  EXPECT_EQ(app->Name, "Demo");

  std::optional<AppSpec> empty = AppSpec{.ID = " ", .Name = ""};
  validateApp(empty);
  EXPECT_TRUE(empty);
  EXPECT_EQ(empty->ID, "");

  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "ü";
  std::optional<AppSpec> named = AppSpec{.ID = "a", .Name = eighty};
  validateApp(named);

  const std::pair<AppSpec, std::string> failing[] = {
      {{.Name = "Demo"}, "asset.app.name needs asset.app.id"},
      {{.ID = "-app"},
       "asset.app.id must be 1-32 lowercase letters, digits or dashes (got \"-app\")"},
      {{.ID = "my_app"},
       "asset.app.id must be 1-32 lowercase letters, digits or dashes (got \"my_app\")"},
      {{.ID = std::string(33, 'a')},
       "asset.app.id must be 1-32 lowercase letters, digits or "
       "dashes (got \"" +
           std::string(33, 'a') + "\")"},
      {{.ID = "a", .Name = eighty + "x"}, "asset.app.name is limited to 80 characters"},
  };
  for (const auto& [spec, want] : failing) {
    std::optional<AppSpec> candidate = spec;
    EXPECT_EQ(failureOf([&] { validateApp(candidate); }), want);
  }
}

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
  const AppSpec fileApp{.ID = "file-app", .Name = "File Name"};

  EXPECT_FALSE(appFromCmd(appOptions("", ""), std::nullopt));
  EXPECT_EQ(appFromCmd(appOptions("", ""), fileApp)->Name, "File Name");

  std::optional<AppSpec> replaced = appFromCmd(appOptions("Other", ""), fileApp);
  EXPECT_EQ(replaced->ID, "Other");  // validateApp lowercases later
  EXPECT_EQ(replaced->Name, "File Name");

  std::optional<AppSpec> renamed = appFromCmd(appOptions("", "New Name"), fileApp);
  EXPECT_EQ(renamed->ID, "file-app");
  EXPECT_EQ(renamed->Name, "New Name");

  std::optional<AppSpec> fresh = appFromCmd(appOptions("x", "X"), std::nullopt);
  EXPECT_EQ(fresh->ID, "x");
  EXPECT_EQ(fresh->Name, "X");

  const std::string kMessage = "--app-name needs --app (or asset.app.id in the file)";
  EXPECT_EQ(failureOf([&] { appFromCmd(appOptions("", "Demo"), std::nullopt); }), kMessage);
  EXPECT_EQ(failureOf([&] { appFromCmd(appOptions("", "Demo"), AppSpec{.ID = "  "}); }), kMessage);
  EXPECT_EQ(failureOf([&] { appFromCmd(appOptions(" ", "Demo"), std::nullopt); }), kMessage);
}

TEST(AppFromCmdTest, OptionsAreRegistered) {
  cli::Command command;
  addAppFlags(command);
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
