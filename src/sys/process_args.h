// The command line the program was started with, as UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace gantrix {

// The arguments after the program's name. POSIX passes them to main as they
// are; Windows hands main a copy in the console's code page that loses what
// it cannot show, so there they are read again from the system in UTF-16.
std::vector<std::string> commandArguments(int argc, char** argv);

}  // namespace gantrix
