// Replacing a small file in one step, so that a crash, a kill or a full disk
// leaves either the old file or the new one, never a truncated mix.
#pragma once

#include <string>

namespace gantrix {

// Writes `text` to a new file beside `path` (in the same directory, so the
// rename cannot cross file systems), flushes it to the disk, gives it the
// old file's permission bits (a new file gets 0644 before the umask) and
// renames it over `path`. A link at `path` keeps pointing where it did: the
// file it names is replaced. On failure the old file is as it was and the
// new one is removed. Throws a plain Error with the system's text.
void replaceFileText(const std::string& path, const std::string& text);

}  // namespace gantrix
