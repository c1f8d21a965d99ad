// Which live line a stream gets: escape sequences only where they are acted
// on, carriage returns where they might not be, nothing where no one watches.
#include <gtest/gtest.h>

#include "sys/live_style.h"

namespace gantrix {
namespace {

TEST(LiveStyleTest, AConsoleGetsEscapesOnlyOnceItHasTakenThem) {
  struct Case {
    const char* name;
    std::optional<uint32_t> mode;  // none: a pipe or a file
    bool consoleTakesEscapes;
    LiveStyle style;
    int asked;  // how often the console was asked to take escapes
  };
  const uint32_t cooked = 0x0003;  // processed output, wrap at the end of line
  const Case cases[] = {
      {"console that takes them", cooked, true, LiveStyle::escapes, 1},
      {"console that refuses them", cooked, false, LiveStyle::plain, 1},
      {"console that has them on", cooked | kConsoleVirtualTerminal, false, LiveStyle::escapes, 0},
      {"pipe", std::nullopt, true, LiveStyle::none, 0},
  };
  for (const Case& c : cases) {
    int asked = 0;
    LiveStyle style = consoleStyle(c.mode, [&] {
      ++asked;
      return c.consoleTakesEscapes;
    });
    EXPECT_EQ(style, c.style) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

TEST(LiveStyleTest, APosixTerminalGetsEscapesUnlessTermSaysItCannot) {
  struct Case {
    bool terminal;
    std::optional<std::string> term;
    LiveStyle style;
  };
  const Case cases[] = {
      {true, "xterm-256color", LiveStyle::escapes}, {true, "dumb", LiveStyle::plain},
      {true, std::nullopt, LiveStyle::plain},       {true, "", LiveStyle::plain},
      {false, "xterm-256color", LiveStyle::none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminalStyle(c.terminal, c.term), c.style) << c.term.value_or("(unset)");
}

}  // namespace
}  // namespace gantrix
