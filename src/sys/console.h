// The console the program runs in: what differs between systems.
#pragma once

#include <iosfwd>

#include "sys/live_style.h"

namespace gantrix {

// True when the program was started from the desktop shell rather than from a
// console; it then explains itself and exits.
bool startedOutsideConsole();

// Process set-up before anything runs (signals, stream modes): standard
// output is flushed line by line, so a log fed by a pipe follows the run.
void prepareProcess();

// The console the run is shown in is switched to UTF-8, which the program's
// texts are, and each way out (a return from main, an exit, Ctrl-C,
// Ctrl-Break, closing the console) puts back the code pages and output mode
// the console had, so the shell it is shared with reads as before. Nothing on
// POSIX. Called once, after installInterruptCleanup: console handlers run
// last registered first, so this one puts the console back before the
// cleanup ends the process.
void useUTF8Console();

// How a live line may be drawn on `stream`: none unless it is the program's
// standard output or error and that is a terminal. On Windows this may switch
// the console to acting on escape sequences (put back at exit as above).
LiveStyle liveStyle(const std::ostream& stream);

}  // namespace gantrix
