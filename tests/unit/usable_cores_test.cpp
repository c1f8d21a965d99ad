// The core count the packer sizes its threads by: from the affinity mask and
// a cgroup CPU quota, and where that quota is found.
#include <gtest/gtest.h>

#include "sys/usable_cores.h"

namespace gantrix {
namespace {

// Feeds literal texts and numbers to the functions, so no result depends on the machine running
// the tests. quotaCores turns quota text into a possibly fractional core count, coresAllowed caps
// the affinity count with it, and cpuQuotaPlaces derives the directories to look in from cgroup
// and mount texts. The tables share no state.
TEST(UsableCoresTest, QuotaTextsAsCores) {
  struct Case {
    std::string_view cpuMax;
    std::optional<double> cores;
  };
  // Quota divided by period: 150000 over 100000 is 1.5 cores. A zero or unreadable quota, or a
  // missing period, counts as no limit, not as an error.
  const Case v2[] = {
      {"max 100000\n", std::nullopt}, {"200000 100000\n", 2.0},   {"150000 100000", 1.5},
      {"50000 100000\n", 0.5},        {"", std::nullopt},         {"100000", std::nullopt},
      {"0 100000", std::nullopt},     {"x 100000", std::nullopt},
  };
  for (const Case& c : v2) EXPECT_EQ(quotaCores(c.cpuMax), c.cores) << c.cpuMax;
  EXPECT_EQ(quotaCores("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(quotaCores("300000\n", "100000\n"), 3.0);
  EXPECT_EQ(quotaCores("", ""), std::nullopt);
}

TEST(UsableCoresTest, AffinityBoundedByTheQuotaRoundedUp) {
  struct Case {
    unsigned affinity;
    std::optional<double> quota;
    unsigned cores;
  };
  // A quota of 1.5 rounds up to 2 and 0.25 to 1; a quota of 8 cannot raise an affinity of 2, and
  // the result never drops below 1.
  const Case cases[] = {
      {12, std::nullopt, 12}, {12, 2.0, 2}, {12, 1.5, 2}, {12, 0.25, 1}, {2, 8.0, 2},
      {0, std::nullopt, 1},   {1, 0.5, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(coresAllowed(c.affinity, c.quota), c.cores)
        << c.affinity << " CPUs, quota " << c.quota.value_or(-1);
}

TEST(UsableCoresTest, FindsTheQuotaDirectoriesOfEachLayout) {
  const std::string v2Mount =
      "24 1 0:21 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
  const std::string v1Mounts =
      "30 24 0:26 / /sys/fs/cgroup/memory rw shared:9 - cgroup cgroup rw,memory\n"
      "31 24 0:27 /docker/abc /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n";
  struct Case {
    const char* what;
    std::string cgroup, mounts;
    bool unified;
    std::vector<std::string> directories;
  };
  // A cgroup's ancestors limit it too, so the v2 list climbs from the job to the mount point. In
  // the v1 container, the mount's root /docker/abc equals the cgroup path, leaving the mount point
  // alone.
  const Case cases[] = {
      {"v2, a CI job's slice",
       "0::/ci/job-7/\n",
       v2Mount,
       true,
       {"/sys/fs/cgroup/ci/job-7", "/sys/fs/cgroup/ci", "/sys/fs/cgroup"}},
      {"v2, a container's own namespace", "0::/\n", v2Mount, true, {"/sys/fs/cgroup"}},
      {"v1 container: the mount shows its own cgroup",
       "4:memory:/docker/abc\n3:cpu,cpuacct:/docker/abc\n0::/\n",
       v1Mounts,
       false,
       {"/sys/fs/cgroup/cpu,cpuacct"}},
      {"v1, a cgroup the mount does not show", "3:cpu,cpuacct:/other\n", v1Mounts, false, {}},
      {"v1 controller listed but not mounted", "3:cpu,cpuacct:/docker/abc\n", v2Mount, false, {}},
      {"no cgroup file", "", v2Mount, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPUQuotaPlaces places = cpuQuotaPlaces(c.cgroup, c.mounts);
    EXPECT_EQ(places.directories, c.directories);
    // Without directories the flag is not compared, so its value in those rows claims nothing.
    if (!c.directories.empty()) {
      EXPECT_EQ(places.unified, c.unified);
    }
  }
}

}  // namespace
}  // namespace gantrix
