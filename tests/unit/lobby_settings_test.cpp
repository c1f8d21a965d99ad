// The body of `lobby set`: boolean spellings, what is left out, refusals.
#include <gtest/gtest.h>

#include "cli/values.h"
#include "core/error.h"
#include "game/lobby_settings.h"

namespace gantrix {
namespace {

// Covers how the text options of `lobby set` become a JSON body. booleanValue turns a fixed set of
// spellings into true or false and gives nullopt for the rest; lobbySetBody builds on such values,
// leaves out options given as empty text and throws a usage error for a bad one.
TEST(LobbySettingsTest, BooleanSpellings) {
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"})
    EXPECT_EQ(cli::booleanValue(yes), true);
  for (const char* no : {"0", "f", "F", "FALSE", "false", "False"})
    EXPECT_EQ(cli::booleanValue(no), false);
  for (const char* neither : {"yes", "on", "tRUE", " true", "2", ""})
    EXPECT_EQ(cli::booleanValue(neither), std::nullopt) << neither;
}

// Empty text stands for an option that was not given, which differs from "F": that one is sent as
// false. The keys come out as enabled, ice_enabled, lobby_type, not in the order of the arguments.
TEST(LobbySettingsTest, BodyHoldsOnlyWhatWasGiven) {
  struct Case {
    const char* enabled;
    const char* type;
    const char* ice;
    const char* body;
  };
  const Case cases[] = {
      {"1", "", "F", R"({"enabled":true,"ice_enabled":false})"},
      {"", "anything goes", "", R"({"lobby_type":"anything goes"})"},
      {"False", "scripted", "t", R"({"enabled":false,"ice_enabled":true,"lobby_type":"scripted"})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(writeJSON(lobbySetBody(c.enabled, c.type, c.ice)), c.body) << c.body;
}

TEST(LobbySettingsTest, RefusalsComeInOptionOrder) {
  struct Case {
    const char* enabled;
    const char* type;
    const char* ice;
    const char* message;
  };
  // The third case has two bad values, and only the complaint about --enabled is reported.
  const Case cases[] = {
      {"", "", "", "pass --enabled, --type, or --ice"},
      {"yes", "", "", "--enabled must be true or false"},
      {"yes", "relay", "no", "--enabled must be true or false"},
      {"true", "", "no", "--ice must be true or false"},
  };
  for (const Case& c : cases) {
    try {
      lobbySetBody(c.enabled, c.type, c.ice);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const Error& error) {
      EXPECT_TRUE(error.isUsage());
      EXPECT_EQ(error.text(), c.message);
    }
  }
}

}  // namespace
}  // namespace gantrix
