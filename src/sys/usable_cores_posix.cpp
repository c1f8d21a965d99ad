#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>

#include "sys/usable_cores.h"

namespace gantrix {
namespace {

// A few lines of a kernel file; empty when it cannot be read.
std::string kernelText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned affinityCPUs() {
  // The mask grows until it holds every CPU the kernel knows of.
  for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
    const size_t size = CPU_ALLOC_SIZE(cpus);
    struct Free {
      void operator()(cpu_set_t* set) const { CPU_FREE(set); }
    };
    std::unique_ptr<cpu_set_t, Free> set(CPU_ALLOC(cpus));
    if (!set) return 1;
    if (sched_getaffinity(0, size, set.get()) == 0)
      return static_cast<unsigned>(CPU_COUNT_S(size, set.get()));
    if (errno != EINVAL) return 1;
  }
  return 1;
}

// The smallest quota on the way up from the process's cgroup: a parent's
// limit binds its children too.
std::optional<double> cgroupQuota() {
  CPUQuotaPlaces places =
      cpuQuotaPlaces(kernelText("/proc/self/cgroup"), kernelText("/proc/self/mountinfo"));
  std::optional<double> quota;
  for (const std::string& dir : places.directories) {
    std::optional<double> here = places.unified
                                     ? quotaCores(kernelText(dir + "/cpu.max"))
                                     : quotaCores(kernelText(dir + "/cpu.cfs_quota_us"),
                                                  kernelText(dir + "/cpu.cfs_period_us"));
    if (here && (!quota || *here < *quota)) quota = here;
  }
  return quota;
}

}  // namespace

unsigned usableCores() {
  static const unsigned kCores = coresAllowed(affinityCPUs(), cgroupQuota());
  return kCores;
}

}  // namespace gantrix
