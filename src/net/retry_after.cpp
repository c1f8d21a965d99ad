/*
 * Turns a Retry-After value into seconds from now, trying plain digits first and a date second.
 */
#include "net/retry_after.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "text/trim.h"

namespace gantrix::net {

std::optional<int64_t> retryAfterSeconds(std::string_view value, std::time_t now) {
  std::string_view text = trimSpace(value);
  if (text.empty()) return std::nullopt;
  // A sign or a decimal point fails this test, so such text goes to the date parser instead.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int64_t seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Too many digits to hold is as good as forever; the caller caps it.
    if (error == std::errc::result_out_of_range) return INT64_MAX;
    return seconds;
  }
  // curl_getdate needs a terminated string, which a view does not promise, hence the copy. It
  // returns -1 for text it cannot read.
  std::time_t when = curl_getdate(std::string(text).c_str(), nullptr);
  if (when == -1) return std::nullopt;
  return std::max<int64_t>(0, static_cast<int64_t>(when) - static_cast<int64_t>(now));
}

}  // namespace gantrix::net
