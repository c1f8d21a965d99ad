// A reply body under the statuses a client meets, into its data or its
// service error, and the data written out as the --json output would be.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "core/error.h"
#include "net/reply.h"
#include "text/json.h"
#include "text/json_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr int kStatuses[] = {200, 201, 204, 302, 400, 401, 404, 413, 500, 503};
  int status = kStatuses[data[0] % std::size(kStatuses)];
  std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    gantrix::Json reply = gantrix::net::replyData(status, body);
    std::ostringstream out;
    gantrix::writeJSON(out, reply, 2);
  } catch (const gantrix::Error&) {
  }
  return 0;
}
