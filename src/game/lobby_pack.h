// A lobby pack: every .lua script under a directory, in the order of the
// byte-wise walk, packed by the stored zip writer. Scripts are streamed:
// measured once for the headers, then read again into the archive, which
// checks that nothing changed in between.
#pragma once

#include <string>
#include <vector>

#include "archive/stored_zip.h"

namespace gantrix {

struct LobbyFile {
  std::string name;  // relative to the pack directory, "/" as the separator
  std::string path;  // the directory joined with the name, to read it by
};

// The scripts under `dir`. Any other file anywhere below it refuses the
// whole pack with the usage error "lobby packs are Luau only; refused {}";
// none at all is "no .lua files under {}" with `dir` as typed; a script that
// is not a regular file (following links) is "failed to pack {}: not a
// regular file". Errors of the walk come back unchanged.
std::vector<LobbyFile> lobbyLuaFiles(const std::string& dir);

// Each script's archive entry: its name, size and CRC-32, read from disk.
std::vector<StoredZipEntry> measurePack(const std::vector<LobbyFile>& pack);

// The usage error for a pack the archive format cannot hold (65535 files,
// names of 65535 bytes, under 4 GiB in all); nothing when it fits.
void checkPackLimits(const std::vector<StoredZipEntry>& entries);

// The pack's archive into `sink`, each script read again as it is written:
// the same names and contents always give the same bytes. Fails only when a
// script cannot be read or no longer matches what measurePack found.
void storedZip(const std::vector<LobbyFile>& pack, const std::vector<StoredZipEntry>& entries,
               const StoredZipWriter::Sink& sink);

}  // namespace gantrix
