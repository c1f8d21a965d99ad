/*
 * Reads a build time from the environment: an unset or empty variable gives nothing, and anything
 * but a whole number in range throws.
 */
#include "run/source_date.h"

#include <charconv>
#include <string>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/environment.h"
#include "text/value_text.h"

namespace gantrix {

std::optional<int64_t> sourceDateEpoch() {
  std::optional<std::string> text = environmentVariable("SOURCE_DATE_EPOCH");
  if (!text || text->empty()) return std::nullopt;
  int64_t seconds = 0;
  const char* end = text->data() + text->size();
  auto [stop, failure] = std::from_chars(text->data(), end, seconds);
  // The ZIP fields end in 2107; anything later is no time a commit has.
  constexpr int64_t kLatest = int64_t{1} << 32;
  // Parsing stops at the first character that is no digit, so "12x" leaves `stop` short of `end`.
  // The limit, 4294967296, is itself accepted.
  if (failure != std::errc() || stop != end || seconds < 0 || seconds > kLatest)
    throw usageError(fmt::format(
        "SOURCE_DATE_EPOCH is {}; it must be a whole number of seconds since 1970", quoted(*text)));
  return seconds;
}

}  // namespace gantrix
