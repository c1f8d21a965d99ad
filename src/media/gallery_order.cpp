/*
 * Moves one uid within a gallery order and checks a proposed order against the current one,
 * throwing a usage error at the first problem.
 */
#include "media/gallery_order.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/error.h"

namespace gantrix {

std::vector<std::string> reorderMove(const std::vector<std::string>& order, std::string_view uid,
                                     int64_t to) {
  auto found = std::find(order.begin(), order.end(), uid);
  if (found == order.end())
    throw usageError(fmt::format("{} is not in the gallery (see gantrix media list)", uid));
  const auto length = static_cast<int64_t>(order.size());
  if (to < 0 || to >= length) throw usageError(fmt::format("--to must be 0-{}", length - 1));
  std::vector<std::string> moved = order;
  // The uid is taken out first, so `to` counts in the finished list: moving a to 2 in a, b, c
  // gives b, c and then b, c, a. The largest `to` equals the shortened list's size, where insert
  // appends.
  moved.erase(moved.begin() + (found - order.begin()));
  moved.insert(moved.begin() + to, std::string(uid));
  return moved;
}

void validateOrder(const std::vector<std::string>& proposed,
                   const std::vector<std::string>& current) {
  if (proposed.size() != current.size())
    throw usageError(
        fmt::format("give all {} gallery image uids; got {}", current.size(), proposed.size()));
  // With equal lengths, known uids and no repeats, no uid of a duplicate-free current order can be
  // missing.
  const std::set<std::string_view> known(current.begin(), current.end());
  std::set<std::string_view> seen;
  for (const std::string& uid : proposed) {
    if (!known.contains(uid)) throw usageError(fmt::format("{} is not in the gallery", uid));
    if (!seen.insert(uid).second) throw usageError(fmt::format("{} is listed twice", uid));
  }
}

}  // namespace gantrix
