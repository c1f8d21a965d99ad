// The console the program runs in: what differs between systems.
#pragma once

namespace gantrix {

// True when the program was started from the desktop shell rather than from a
// console; it then explains itself and exits.
bool startedOutsideConsole();

// Process set-up before anything runs (signals, stream modes).
void prepareProcess();

}  // namespace gantrix
