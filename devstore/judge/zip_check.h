// The store's own reading of an uploaded zip: every entry is opened and
// inflated to its end, so an archive counts as sound only when each entry's
// bytes match the CRC-32 and sizes its headers record.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace devstore {

struct ZipEntry {
  std::string name;
  bool directory = false;
  // The entry's bytes up to its first line feed (or its end), at most 64 KiB.
  std::string firstLine;
};

// Reads the archive at `path`, handing each entry to `visit` in the central
// directory's order once its bytes have been checked. Gives why the archive
// is not sound (not a zip, truncated, an entry that does not inflate or fails
// its CRC), or nothing; entries visited before a failure stay visited.
std::optional<std::string> checkZip(const std::string& path,
                                    const std::function<void(const ZipEntry&)>& visit);

}  // namespace devstore
