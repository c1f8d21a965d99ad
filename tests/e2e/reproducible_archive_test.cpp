// SOURCE_DATE_EPOCH: the same files give the same archive, and so the same
// checksum, whatever their modification times and the time zone of the run;
// without it the archive records the files' own times, as it always did.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "e2e/addfiles_test_support.h"

namespace gantrix::e2e {
namespace {

using testing::HasSubstr;

class ReproducibleArchiveTest : public AddfilesTest {
 protected:
  // Two checkouts of one tree, made an hour apart: same bytes, other times.
  void SetUp() override {
    for (const char* tree : {"one", "two"}) {
      dir.write(std::string(tree) + "/game.pak", "the same level data\n");
      dir.write(std::string(tree) + "/data/readme.txt", "the same notes\n");
    }
    auto now = std::filesystem::file_time_type::clock::now();
    for (const char* file : {"game.pak", "data/readme.txt"}) {
      std::filesystem::last_write_time(dir.path() / "one" / file, now - std::chrono::hours(1));
      std::filesystem::last_write_time(dir.path() / "two" / file, now);
    }
  }

  // The checksum a dry run of `tree` reports under `timeZone`.
  std::string checksumOf(const std::string& tree, const std::string& timeZone,
                         const std::string& epoch) {
    writeManifest({tree + "/game.pak", tree + "/data/readme.txt"});
    Environment e = env();
    e["TZ"] = timeZone;
    if (!epoch.empty()) e["SOURCE_DATE_EPOCH"] = epoch;
    RunResult run = runGantrix({"addfiles", "--asset", "addfiles.yml", "--dry-run"},
                               {.env = e, .cwd = dir.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::smatch found;
    EXPECT_TRUE(std::regex_search(run.out, found, std::regex("Checksum: ([0-9a-f]{64})")))
        << run.out;
    return found.empty() ? "" : found[1].str();
  }
};

TEST_F(ReproducibleArchiveTest, SourceDateEpochMakesTheChecksumDependOnContentOnly) {
  // An epoch older than every file: each entry's time is clamped to it.
  const std::string epoch = "1700000000";
  std::set<std::string> clamped;
  for (const char* tree : {"one", "two"})
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York"})
      clamped.insert(checksumOf(tree, zone, epoch));
  EXPECT_EQ(clamped.size(), 1u);

  // Without it the files' own times are packed, so the checkouts differ.
  EXPECT_NE(checksumOf("one", "UTC", ""), checksumOf("two", "UTC", ""));
  EXPECT_FALSE(clamped.count(checksumOf("one", "UTC", "")));
}

TEST_F(ReproducibleArchiveTest, AMalformedSourceDateEpochIsRefused) {
  writeManifest({"one/game.pak"});
  for (const char* value : {"yesterday", "-5", "1.5e9", "17000000000000"}) {
    SCOPED_TRACE(value);
    Environment e = env();
    e["SOURCE_DATE_EPOCH"] = value;
    RunResult run =
        runGantrix({"addfiles", "--asset", "addfiles.yml"}, {.env = e, .cwd = dir.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("Error: SOURCE_DATE_EPOCH is \"" + std::string(value) +
                                   "\"; it must be a whole number of seconds since 1970\n"));
    EXPECT_TRUE(store.requests().empty()) << store.requests();
    store.clearRequests();
  }
}

}  // namespace
}  // namespace gantrix::e2e
