// Text from a hostile or broken store: in human output no control character
// of the service's reaches the terminal (each is shown escaped), while --json
// relays the exact text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/support/harness.h"
#include "text/json.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;

// Moves the cursor up, retitles the window, clears the screen, returns to the
// line's start, breaks the line, and ends on C1 CSI and a tab.
const std::string kHostile = "Evil\x1b[1A\x1b]0;pwned\x07\x1b[2J\r\nGame\xc2\x9b\t!";
const std::string kShown = R"(Evil\x1b[1A\x1b]0;pwned\x07\x1b[2J\r\nGame\u009b\t!)";

// The first control character other than a line feed (C0, DEL or C1), or
// npos: what would reach the terminal as a command.
size_t firstControl(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return i;
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9f)
      return i;
  }
  return std::string::npos;
}

bool holdsText(const Json& value, const std::string& text) {
  if (value.is_string()) return value.get<std::string>() == text;
  if (value.is_structured())
    for (const Json& element : value)
      if (holdsText(element, text)) return true;
  return false;
}

struct HostileTextTest : testing::Test {
  Devstore store;
  RunResult run(std::vector<std::string> args) { return runGantrix(args, {.env = store.env()}); }
};

TEST_F(HostileTextTest, HumanOutputEscapesServiceTextAndJSONKeepsIt) {
  const std::string h = kHostile;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Json rule;
    size_t shownTimes;  // how often the escaped text appears in human output
  };
  const Case cases[] = {
      {"info",
       {"info"},
       {{"path", "/api/v1/tool/info"},
        {"reply_data",
         {{"name", h},
          {"game_uid", "g-1"},
          {"channels", Json::array({{{"channel", h}, {"build_id", h}}})},
          {"lint", {{"errors", Json::array({{{"message", h}}})}, {"warnings", Json::array({h})}}},
          {"media", {{"cover", h}, {"gallery", Json::array({{{"uid", h}, {"url", h}}})}}}}}},
       8},
      {"media list",
       {"media", "list"},
       {{"path", "/api/v1/tool/media"},
        {"reply_data",
         {{"cover", h},
          {"thumbnail", h},
          {"gallery", Json::array({{{"uid", h}, {"url", h}, {"position", 0}}})}}}},
       4},
      {"items list",
       {"items", "list"},
       {{"path", "/api/v1/tool/items"},
        {"reply_data",
         {{"items", Json::array({{{"itemdef_id", 1}, {"name", h}, {"platform_type", h}}})}}}},
       2},
      {"builds list",
       {"builds", "list"},
       {{"path", "/api/v1/tool/builds"},
        {"reply_data",
         {{"total", 1},
          {"page", 1},
          {"builds",
           Json::array({{{"build_id", h},
                         {"version", h},
                         {"files", Json::array({{{"filename", h}, {"checksum", h}}})}}})}}}},
       4},
      {"error reply",
       {"info"},
       {{"path", "/api/v1/tool/info"}, {"status", 400}, {"code", 4000}, {"message", h}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool fails = c.rule.contains("status");
    store.clearFaults();
    store.addFault(c.rule);
    RunResult human = run(c.args);
    EXPECT_EQ(human.exitCode, fails ? 2 : 0) << human.err;
    EXPECT_EQ(firstControl(human.out), std::string::npos) << human.out;
    EXPECT_EQ(firstControl(human.err), std::string::npos) << human.err;
    const std::string& shownIn = fails ? human.err : human.out;
    size_t shown = 0;
    for (size_t at = shownIn.find(kShown); at != std::string::npos;
         at = shownIn.find(kShown, at + 1))
      ++shown;
    EXPECT_EQ(shown, c.shownTimes) << shownIn;

    store.clearFaults();
    store.addFault(c.rule);
    std::vector<std::string> jsonArgs = c.args;
    jsonArgs.push_back("--json");
    RunResult json = run(jsonArgs);
    EXPECT_EQ(json.exitCode, fails ? 2 : 0) << json.err;
    Json object = parseJSON(json.out);
    if (fails)
      EXPECT_EQ(object["error"], "API error [4000]: " + h);
    else
      EXPECT_TRUE(holdsText(object, h)) << json.out;
  }
}

// A file name from the user's disk echoed in an error: its controls escaped
// in human output, the exact name in --json.
TEST_F(HostileTextTest, FileNamesInErrorsAreEscaped) {
  TempDir dir;
  const std::string name = "cover\x1b]0;x\x07.png";
  RunResult human = runGantrix({"media", "add", name}, {.env = store.env(), .cwd = dir.path()});
  EXPECT_EQ(human.exitCode, 1);
  EXPECT_THAT(human.err, HasSubstr(R"(cover\x1b]0;x\x07.png)"));
  EXPECT_EQ(firstControl(human.err), std::string::npos) << human.err;
  RunResult json =
      runGantrix({"media", "add", name, "--json"}, {.env = store.env(), .cwd = dir.path()});
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_THAT(parseJSON(json.out)["error"].get<std::string>(), HasSubstr(name));
}

// The store's request id in the --verbose trace is service text like any
// other: escaped, so it can neither drive the terminal nor forge a line.
TEST_F(HostileTextTest, RequestIDInTheTraceIsEscaped) {
  store.addFault({{"path", "/api/v1/tool/info"},
                  {"headers", {{"X-Request-Id", "\x1b]0;pwned\x07\x1b[2Jr-1"}}}});
  RunResult result = run({"info", "--verbose"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr(R"(request id \x1b]0;pwned\x07\x1b[2Jr-1))"));
  EXPECT_EQ(firstControl(result.err), std::string::npos) << result.err;
}

}  // namespace
}  // namespace gantrix::e2e
