#include "sys/usable_cores.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace gantrix {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<int64_t> integer(std::string_view text) {
  text = trimmed(text);
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ratio(std::optional<int64_t> quota, std::optional<int64_t> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::vector<std::string_view> fields(std::string_view line, char separator) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    size_t end = line.find(separator, start);
    out.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

template <typename Visit>
void eachLine(std::string_view text, Visit&& visit) {
  for (std::string_view line : fields(text, '\n'))
    if (!trimmed(line).empty()) visit(line);
}

bool hasController(std::string_view list, std::string_view controller) {
  auto names = fields(list, ',');
  return std::find(names.begin(), names.end(), controller) != names.end();
}

// The directories from the cgroup's own up to the mount point. The mount's
// root is the part of the hierarchy it shows (a container sees its own
// cgroup as "/"); a cgroup outside it is not visible there at all.
std::vector<std::string> upToMount(std::string_view cgroup, std::string_view root,
                                   std::string_view mountPoint) {
  if (root != "/") {
    if (!cgroup.starts_with(root) || (cgroup.size() > root.size() && cgroup[root.size()] != '/'))
      return {};
    cgroup.remove_prefix(root.size());
  }
  std::string path(cgroup);
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::vector<std::string> out;
  for (;;) {
    out.push_back(std::string(mountPoint) + path);
    if (path.empty()) return out;
    path.erase(path.rfind('/'));
  }
}

}  // namespace

std::optional<double> quotaCores(std::string_view cpuMax) {
  auto parts = fields(trimmed(cpuMax), ' ');
  if (parts.size() != 2 || parts[0] == "max") return std::nullopt;
  return ratio(integer(parts[0]), integer(parts[1]));
}

std::optional<double> quotaCores(std::string_view cfsQuota, std::string_view cfsPeriod) {
  return ratio(integer(cfsQuota), integer(cfsPeriod));
}

unsigned coresAllowed(unsigned affinityCPUs, std::optional<double> quota) {
  unsigned cores = std::max(1u, affinityCPUs);
  // A quota of 1.5 cores keeps two threads busy three quarters of the time.
  if (quota) cores = std::min(cores, static_cast<unsigned>(std::max(1.0, std::ceil(*quota))));
  return cores;
}

CPUQuotaPlaces cpuQuotaPlaces(std::string_view procCgroup, std::string_view mountInfo) {
  // /proc/self/cgroup: "ID:CONTROLLERS:PATH"; the unified hierarchy is "0::PATH".
  std::optional<std::string_view> unifiedPath, cpuPath;
  eachLine(procCgroup, [&](std::string_view line) {
    size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return;
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string_view path = trimmed(line.substr(second + 1));
    if (line.substr(0, first) == "0" && controllers.empty())
      unifiedPath = path;
    else if (hasController(controllers, "cpu"))
      cpuPath = path;
  });
  // A v1 cpu controller holds the limits even where a unified hierarchy
  // exists beside it (systemd's hybrid layout).
  const bool unified = !cpuPath.has_value() && unifiedPath.has_value();
  if (!unified && !cpuPath) return {};
  // mountinfo: "ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER".
  CPUQuotaPlaces places{.unified = unified};
  eachLine(mountInfo, [&](std::string_view line) {
    if (!places.directories.empty()) return;
    auto parts = fields(trimmed(line), ' ');
    auto dash = std::find(parts.begin(), parts.end(), "-");
    if (parts.size() < 5 || dash == parts.end() || parts.end() - dash < 4) return;
    std::string_view type = dash[1], super = dash[3];
    if (unified ? type != "cgroup2" : (type != "cgroup" || !hasController(super, "cpu"))) return;
    places.directories = upToMount(unified ? *unifiedPath : *cpuPath, parts[3], parts[4]);
  });
  return places;
}

}  // namespace gantrix
