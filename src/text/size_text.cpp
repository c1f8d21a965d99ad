#include <cstdio>

#include "text/value_text.h"

namespace gantrix {
namespace {

// printf rounds the exact binary value, ties to even, which is the rounding
// every size in a message has always shown.
std::string oneDecimal(double value, const char* unit) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f %s", value, unit);
  return buffer;
}

}  // namespace

std::string sizeText(int64_t bytes) {
  constexpr int64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  if (bytes >= kGiB) return oneDecimal(static_cast<double>(bytes) / kGiB, "GB");
  if (bytes >= kMiB) return oneDecimal(static_cast<double>(bytes) / kMiB, "MB");
  if (bytes < kKiB) return std::to_string(bytes) + " bytes";
  return oneDecimal(static_cast<double>(bytes) / kKiB, "KB");
}

}  // namespace gantrix
