/*
 * Searches a listed build's files for a checksum and returns a copy of the entry.
 */
#include "builds/unchanged_file.h"

#include "builds/build_ids.h"

namespace gantrix {

std::optional<Json> heldFile(const Json& build, const std::string& checksum) {
  const Json& files = member(build, "files");
  // An empty checksum has to stop here: textOf gives "" for a file without one, which would then
  // count as a match.
  if (checksum.empty() || !files.is_array()) return std::nullopt;
  for (const Json& file : files)
    if (file.is_object() && textOf(file, "checksum") == checksum) return file;
  return std::nullopt;
}

}  // namespace gantrix
