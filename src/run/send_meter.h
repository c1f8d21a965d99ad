// A live line for the file a client uploads: the observer a send takes, so
// the request body is shown as it goes out.
#pragma once

#include <string>

#include "net/client.h"
#include "run/live_line.h"
#include "run/transfer_meter.h"

namespace gantrix {

class SendMeter {
 public:
  // Shows nothing without a live line.
  SendMeter(LiveLine* line, std::string label);
  SendMeter(const SendMeter&) = delete;
  SendMeter& operator=(const SendMeter&) = delete;

  // For the sends of the upload, while this meter lives; empty without a
  // live line.
  net::SendProgress observer();

 private:
  TransferMeter meter_;
};

}  // namespace gantrix
