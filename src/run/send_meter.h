// A live line for the file a client uploads: while a SendMeter lives, every
// request body the client sends is shown as it goes out.
#pragma once

#include <string>

#include "net/client.h"
#include "run/live_line.h"
#include "run/transfer_meter.h"

namespace gantrix {

class SendMeter {
 public:
  // Shows nothing without a live line.
  SendMeter(LiveLine* line, net::Client& client, std::string label);
  ~SendMeter();
  SendMeter(const SendMeter&) = delete;
  SendMeter& operator=(const SendMeter&) = delete;

 private:
  net::Client& client_;
  TransferMeter meter_;
};

}  // namespace gantrix
