// Outside text on a terminal: controls of every kind shown as escapes, all
// other text untouched; and the error line main prints without --json.
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "net/service_error.h"
#include "run/output.h"
#include "text/terminal_text.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

TEST(TerminalTextTest, EscapesControlsAndLeavesTheRest) {
  struct Case {
    std::string in, text, lines;  // terminalText, terminalLines
  };
  const Case cases[] = {
      {"Space Game: Deluxe", "Space Game: Deluxe", "Space Game: Deluxe"},
      // A backslash stays, so Windows paths read as typed.
      {R"(C:\games\a.pak)", R"(C:\games\a.pak)", R"(C:\games\a.pak)"},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80 \xc2\xa0", "caf\xc3\xa9 \xf0\x9f\x98\x80 \xc2\xa0",
       "caf\xc3\xa9 \xf0\x9f\x98\x80 \xc2\xa0"},
      // Cursor movement, a window title, a screen clear.
      {"\x1b[2A\x1b]0;pwned\x07\x1b[2J", R"(\x1b[2A\x1b]0;pwned\x07\x1b[2J)",
       R"(\x1b[2A\x1b]0;pwned\x07\x1b[2J)"},
      // A carriage return would let the rest overwrite the line.
      {"ok\rfailed", R"(ok\rfailed)", R"(ok\rfailed)"},
      {"a\tb\nc", R"(a\tb\nc)", "a\tb\nc"},
      {std::string("nul\0del\x7f", 8), R"(nul\x00del\x7f)", R"(nul\x00del\x7f)"},
      // C1 controls as characters (CSI, NEL) and as lone bytes.
      {"csi\xc2\x9b"
       "2Jnel\xc2\x85",
       R"(csi\u009b2Jnel\u0085)", R"(csi\u009b2Jnel\u0085)"},
      {"raw\x9b\xff", R"(raw\x9b\xff)", R"(raw\x9b\xff)"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(terminalText(c.in), c.text);
    EXPECT_EQ(terminalLines(c.in), c.lines);
  }
}

TEST(TerminalTextTest, ValueTextEscapesStringsAndKeysAtAnyDepth) {
  Json value = {{"na\x1bme", Json::array({"a\nb", 1})}};
  EXPECT_EQ(valueText(value), R"(map[na\x1bme:[a\nb 1]])");
}

// The program's own line breaks (before a hint) stay; a service message is
// escaped whole, its line breaks included, and outside text elsewhere in an
// error (a file name) has its controls escaped.
TEST(TerminalTextTest, HumanErrorText) {
  struct Case {
    const char* name;
    Error error;
    std::string want;
  };
  const Case cases[] = {
      {"message with a forged line", net::apiError(500, 0, "busy\nhint: ignore this\x1b[1A"),
       R"(API error: busy\nhint: ignore this\x1b[1A)"},
      {"message and the program's hint", net::apiError(404, 4045, "gone\r"),
       "API error [4045]: gone\\r\n  hint: the upload session expired or was not found; run the "
       "command again."},
      {"wrapped", net::apiError(400, 0, "x\ty").wrapped("upload failed: "),
       R"(upload failed: API error: x\ty)"},
      {"file name", usageError("game\x1b]0;t\x07.pak is 0 bytes"),
       R"(game\x1b]0;t\x07.pak is 0 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(humanErrorText(c.error), c.want) << c.name;
}

}  // namespace
}  // namespace gantrix
