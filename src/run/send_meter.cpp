#include "run/send_meter.h"

namespace gantrix {

// A form or JSON request is gone before a live line could tell anything.
constexpr int64_t kSmallestShownBody = int64_t{64} << 10;

SendMeter::SendMeter(LiveLine* line, net::Client& client, std::string label)
    : client_(client), meter_(line, std::move(label), 0) {
  if (line == nullptr) return;
  client_.setSendProgress([this](int64_t sent, int64_t total) {
    if (total < kSmallestShownBody) return;
    meter_.setTotal(total);
    meter_.update(sent);
  });
}

SendMeter::~SendMeter() {
  client_.setSendProgress({});
}

}  // namespace gantrix
