// The test-control endpoints under /_devstore/: the request log, the fault
// rules and the state. They need no deploy key (the emulator only listens on
// loopback) and are never logged or faulted themselves.
#pragma once

#include <httplib.h>

#include "faults.h"
#include "request_log.h"
#include "state.h"

namespace devstore {

void addControlRoutes(httplib::Server& server, Store& store, FaultList& faults, RequestLog& log);

}  // namespace devstore
