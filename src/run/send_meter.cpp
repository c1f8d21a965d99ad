#include "run/send_meter.h"

namespace gantrix {

// A form or JSON request is gone before a live line could tell anything.
constexpr int64_t kSmallestShownBody = int64_t{64} << 10;

SendMeter::SendMeter(LiveLine* line, std::string label) : meter_(line, std::move(label), 0) {}

net::SendProgress SendMeter::observer() {
  auto shown = meter_.observer();
  if (!shown) return {};
  return [shown = std::move(shown)](int64_t sent, int64_t total) {
    if (total >= kSmallestShownBody) shown(sent, total);
  };
}

}  // namespace gantrix
