// Gallery orders: lists of image uids, first to last, checked and rearranged
// locally before one is sent to the service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gantrix {

// The order with `uid` moved to index `to`; the others keep their relative
// order and `order` itself is left as it is. Throws a usage error when the
// uid is not in the order or `to` is not an index of it.
std::vector<std::string> reorderMove(const std::vector<std::string>& order, std::string_view uid,
                                     int64_t to);

// Throws a usage error unless `proposed` lists every uid of `current` exactly
// once; the first problem in list order is the one reported.
void validateOrder(const std::vector<std::string>& proposed,
                   const std::vector<std::string>& current);

}  // namespace gantrix
