// Names Windows cannot give a file, as text rules every build can test. The
// system would open a device for "CON" or "nul.txt", quietly drop a trailing
// dot or space, and read "a:b" as a stream of "a"; the program refuses such
// paths instead of reaching something other than the file that was named.
#pragma once

#include <string>
#include <string_view>

namespace gantrix::windows {

// Why `element` (one path element) cannot name a file on Windows: "" when it
// can, else a sentence naming it (`"CON" is a device name on Windows`).
// "." and ".." are fine.
std::string nameProblem(std::string_view element);

// The first nameProblem among the elements of `path` after its volume; both
// separators divide elements.
std::string pathProblem(std::string_view path);

}  // namespace gantrix::windows
