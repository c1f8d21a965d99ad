#include "game/lobby_pack.h"

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "core/error.h"
#include "sys/file_handle.h"
#include "sys/paths.h"
#include "sys/walk.h"
#include "text/ascii_case.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

constexpr size_t kReadBuffer = 64 * 1024;

// One call on the script's file; only its own failure is phrased as a read
// of it, so an error from whatever takes the bytes passes through unchanged.
template <typename Call>
auto onFile(const std::string& path, Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const Error& error) {
    throw plainError(fmt::format("read {}: {}", path, error.text()));
  }
}

// Every byte of the file, a buffer at a time.
void readChunks(const std::string& path, const std::function<void(std::string_view)>& chunk) {
  FileHandle file = onFile(path, [&] { return FileHandle::openRead(path); });
  std::string buffer(kReadBuffer, '\0');
  while (size_t count = onFile(path, [&] { return file.read(buffer.data(), buffer.size()); }))
    chunk({buffer.data(), count});
}

std::string nameOf(const std::string& relative) {
  std::string name = relative;
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// A FIFO or a device, or a link to one, could block the read or never end,
// so every script is checked before any is read, as build files are.
void checkRegularFile(const std::string& path) {
  FileInfo info = onFile(path, [&] { return fileInfo(path); });
  if (!info.regular) throw usageError(fmt::format("failed to pack {}: not a regular file", path));
}

}  // namespace

std::vector<LobbyFile> lobbyLuaFiles(const std::string& dir) {
  std::vector<LobbyFile> pack;
  walkTree(dir, [&](const WalkEntry& entry) {
    if (entry.directory) return;
    if (entry.relative == ".") throw usageError(fmt::format("{} is not a directory", dir));
    if (lowerASCII(extension(entry.relative)) != ".lua")
      throw usageError(fmt::format("lobby packs are Luau only; refused {}", entry.path));
    checkRegularFile(entry.path);
    pack.push_back({nameOf(entry.relative), entry.path});
  });
  if (pack.empty()) throw usageError(fmt::format("no .lua files under {}", dir));
  return pack;
}

std::vector<StoredZipEntry> measurePack(const std::vector<LobbyFile>& pack) {
  std::vector<StoredZipEntry> entries;
  for (const LobbyFile& file : pack) {
    StoredZipEntry entry{.name = file.name};
    readChunks(file.path, [&entry](std::string_view bytes) {
      entry.size += bytes.size();
      entry.crc = crc32Of(bytes, entry.crc);
    });
    entries.push_back(std::move(entry));
  }
  return entries;
}

void checkPackLimits(const std::vector<StoredZipEntry>& entries) {
  if (entries.size() > kStoredZipMaxEntries)
    throw usageError(fmt::format("the pack has {} files; a lobby pack holds at most {}",
                                 entries.size(), kStoredZipMaxEntries));
  for (const StoredZipEntry& entry : entries)
    if (entry.name.size() > kStoredZipMaxName)
      throw usageError(fmt::format(
          "the name {} is {} bytes; a lobby pack's names must be "
          "shorter than {} bytes",
          quoted(entry.name.substr(0, 60) + "..."), entry.name.size(), kStoredZipMaxName + 1));
  if (uint64_t size = storedZipSize(entries); size > kStoredZipMaxBytes)
    throw usageError(fmt::format("the pack would be {}; a lobby pack must be smaller than 4 GB",
                                 sizeText(static_cast<int64_t>(size))));
}

void storedZip(const std::vector<LobbyFile>& pack, const std::vector<StoredZipEntry>& entries,
               const StoredZipWriter::Sink& sink) {
  StoredZipWriter writer(sink);
  for (size_t i = 0; i < pack.size(); ++i) {
    writer.begin(entries[i]);
    readChunks(pack[i].path, [&writer](std::string_view bytes) { writer.write(bytes); });
  }
  writer.finish();
}

}  // namespace gantrix
