// The cores this process may keep busy: the CPUs its affinity mask allows,
// fewer when a CPU quota (a container's cgroup limit) grants less time than
// that. A CI runner pinned to two CPUs of a large machine, or limited to two
// cores' worth of time, packs with threads for two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix {

// At least 1.
unsigned usableCores();

// The pieces, apart from the system so they can be checked on their own.

// A quota in cores from cgroup v2's cpu.max ("150000 100000"; "max 100000"
// is none) or from v1's cfs_quota_us and cfs_period_us (a quota of -1 is
// none). Nothing for no quota or a text that is not one.
std::optional<double> quotaCores(std::string_view cpuMax);
std::optional<double> quotaCores(std::string_view cfsQuota, std::string_view cfsPeriod);

// The affinity's CPUs, fewer when the quota (rounded up) is less; at least 1.
unsigned coresAllowed(unsigned affinityCPUs, std::optional<double> quota);

// Where the process's CPU limits live: its cgroup's directory and those above
// it up to the hierarchy's mount point (any of them may set a quota), from
// the texts of /proc/self/cgroup and /proc/self/mountinfo. cgroup v2 when the
// process has a unified hierarchy path, else v1's cpu controller.
struct CPUQuotaPlaces {
  bool unified = false;                  // v2: cpu.max; v1: cpu.cfs_quota_us and cpu.cfs_period_us
  std::vector<std::string> directories;  // the process's own first
};
CPUQuotaPlaces cpuQuotaPlaces(std::string_view procCgroup, std::string_view mountInfo);

}  // namespace gantrix
