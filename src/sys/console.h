// The console the program runs in: what differs between systems.
#pragma once

#include <iosfwd>

namespace gantrix {

// True when the program was started from the desktop shell rather than from a
// console; it then explains itself and exits.
bool startedOutsideConsole();

// Process set-up before anything runs (signals, stream modes): standard
// output is flushed line by line, so a log fed by a pipe follows the run.
void prepareProcess();

// Whether `stream` is the program's standard output or error and that is a
// terminal (not a pipe, a file or a stream of a test).
bool isTerminal(const std::ostream& stream);

}  // namespace gantrix
