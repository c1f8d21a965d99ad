// The live line of a terminal: what one redraw reads, and that permanent
// lines always start on a cleared line so they read as in a log.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "run/live_line.h"
#include "run/transfer_meter.h"

namespace gantrix {
namespace {

using std::chrono::milliseconds;

TEST(LiveLineTest, MeterText) {
  struct Case {
    int64_t done, total;
    milliseconds elapsed;
    std::string want;
    int64_t before = 0;  // bytes done before the run began (a resumed upload)
  };
  const int64_t mb = int64_t{1} << 20;
  for (const Case& c : {
           // Too early for a steady rate: bytes only.
           Case{mb, 100 * mb, milliseconds(100), "  up 1.0 MB of 100.0 MB"},
           Case{25 * mb, 100 * mb, milliseconds(5000),
                "  up 25.0 MB of 100.0 MB  5.0 MB/s  0:15 left"},
           Case{0, 100 * mb, milliseconds(5000), "  up 0 bytes of 100.0 MB  0 bytes/s"},
           // A body's framing can pass the file's size: never more than the total.
           Case{101 * mb, 100 * mb, milliseconds(1000),
                "  up 100.0 MB of 100.0 MB  100.0 MB/s  0:00 left"},
           Case{mb, int64_t{5} << 30, milliseconds(1000),
                "  up 1.0 MB of 5.0 GB  1.0 MB/s  1:25:19 left"},
           // Resumed at 60 MB: 20 MB in 4 s is 5 MB/s, whatever the store had.
           Case{80 * mb, 100 * mb, milliseconds(4000),
                "  up 80.0 MB of 100.0 MB  5.0 MB/s  0:04 left", 60 * mb},
           Case{60 * mb, 100 * mb, milliseconds(4000), "  up 60.0 MB of 100.0 MB  0 bytes/s",
                60 * mb},
       }) {
    EXPECT_EQ(meterText("up", c.done, c.total, c.elapsed, c.before), c.want);
  }
  EXPECT_EQ(clockText(std::chrono::seconds(-3)), "0:00");
  EXPECT_EQ(clockText(std::chrono::seconds(725)), "12:05");
}

TEST(LiveLineTest, PermanentLinesEraseTheLiveLineFirst) {
  for (bool escapes : {true, false}) {
    SCOPED_TRACE(escapes);
    std::ostringstream terminal;
    {
      LiveLine line(terminal, escapes);
      line.stream() << "Creating zip file...\n";
      line.draw("  zipping 1.0 MB");
      line.draw("  zip");  // shorter: the old text must not show through
      line.stream() << "Calculating ";
      line.draw("  not now: a line is half written");
      line.stream() << "checksum...\n";
      line.draw("  up 2.0 MB");
    }  // gone with its owner
    std::string want = escapes
                           ? "Creating zip file...\n\r  zipping 1.0 MB\x1b[K\r  zip\x1b[K\r\x1b[K"
                             "Calculating checksum...\n\r  up 2.0 MB\x1b[K\r\x1b[K"
                           : "Creating zip file...\n\r  zipping 1.0 MB\r  zip           \r     \r"
                             "Calculating checksum...\n\r  up 2.0 MB\r           \r";
    EXPECT_EQ(terminal.str(), want);
  }
}

}  // namespace
}  // namespace gantrix
