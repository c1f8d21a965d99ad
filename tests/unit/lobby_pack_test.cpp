// Which files make a lobby pack, in which order, and the limits of its
// archive format.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "e2e/support/temp_dir.h"
#include "game/lobby_pack.h"

namespace gantrix {
namespace {

// Checks how a directory becomes a lobby pack, from listing through measuring to writing the
// archive. Each test builds a small tree in its own temporary directory, lists it with
// lobbyLuaFiles and compares either the names or the text of the error thrown. The list then goes
// to measurePack, and the sizes and checksums it returns must still match when storedZip reads the
// scripts again. The format's limits are tested on invented entries, so no huge file is ever
// created.
struct LobbyPackTest : testing::Test {
  e2e::TempDir dir;
  std::string root() const { return dir.path().string(); }

  std::vector<std::string> names(const std::string& pack) {
    std::vector<std::string> out;
    for (const LobbyFile& file : lobbyLuaFiles(pack)) out.push_back(file.name);
    return out;
  }
  // The usage error's text, or "" when there was none.
  std::string refusal(const std::string& pack) {
    try {
      lobbyLuaFiles(pack);
    } catch (const Error& error) {
      // An error of the wrong kind fails the test here without ending it, and the text is still
      // returned for the caller to compare.
      EXPECT_TRUE(error.isUsage()) << error.text();
      return error.text();
    }
    return "";
  }
};

TEST_F(LobbyPackTest, ScriptsComeInByteWiseWalkOrder) {
  for (const char* name : {"b.lua", "a.lua", "sub/c.lua", "Z.LUA", "sub/a/d.Lua"})
    dir.write(name, "--");
  // Upper case sorts before lower case by byte value, 'Z' being 0x5A and 'a' 0x61. The extension
  // matches in either case, and the name keeps its own spelling.
  EXPECT_EQ(names(root()),
            (std::vector<std::string>{"Z.LUA", "a.lua", "b.lua", "sub/a/d.Lua", "sub/c.lua"}));
  std::vector<LobbyFile> pack = lobbyLuaFiles(root());
  EXPECT_EQ(pack[3].path, root() + "/sub/a/d.Lua");
}

TEST_F(LobbyPackTest, AnyOtherFileRefusesThePack) {
  dir.write("pack/a.lua", "--");
  const std::string pack = root() + "/pack";
  for (const char* other : {"notes.txt", "b.luau", "README", "sub/.gitignore", "lua"}) {
    std::filesystem::path file = dir.write(std::string("pack/") + other, "x");
    EXPECT_EQ(refusal(pack), "lobby packs are Luau only; refused " + file.string()) << other;
    // Taking the file away leaves one offender per round, so the message can only name the current
    // one. The folder "sub" stays behind empty, and the last check shows that this alone refuses
    // nothing.
    std::filesystem::remove(file);
  }
  EXPECT_EQ(refusal(pack), "");
}

TEST_F(LobbyPackTest, NothingToPackIsRefusedWithTheDirectoryAsTyped) {
  std::filesystem::create_directories(dir.path() / "empty" / "only" / "dirs");
  // The trailing slash must come back in the message unchanged, and folders holding only folders
  // count as nothing to pack.
  const std::string typed = root() + "/empty/";
  EXPECT_EQ(refusal(typed), "no .lua files under " + typed);
  dir.write("a.lua", "--");
  EXPECT_EQ(refusal(root() + "/a.lua"), root() + "/a.lua is not a directory");
}

// A script that is not a regular file would block the read (a FIFO) or never
// end (a device): the pack is refused while listing, before anything is read.
TEST_F(LobbyPackTest, ScriptsThatAreNotRegularFilesRefuseThePack) {
  namespace fs = std::filesystem;
  dir.write("pack/a.lua", "--");
  const fs::path pack = dir.path() / "pack";
  // The FIFO and the folder lie beside the pack, not in it, so the walk can reach them only
  // through the links made below.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir.path() / "folder");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"fifo.lua", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
      {"to-fifo.lua", [&](const fs::path& at) { fs::create_symlink(dir.path() / "fifo", at); }},
      {"device.lua", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
      {"folder.lua", [&](const fs::path& at) { fs::create_symlink(dir.path() / "folder", at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path entry = pack / "sub" / c.name;
    fs::create_directories(entry.parent_path());
    c.make(entry);
    EXPECT_EQ(refusal(pack.string()), "failed to pack " + entry.string() + ": not a regular file");
    // An entry left in place would refuse the pack in the next round too, and under the wrong
    // name.
    fs::remove(entry);
  }
  // A link to a regular script is packed as the script.
  fs::create_symlink(pack / "a.lua", pack / "b.lua");
  EXPECT_EQ(names(pack.string()), (std::vector<std::string>{"a.lua", "b.lua"}));
}

TEST_F(LobbyPackTest, PackIsMeasuredThenWrittenAndChangesBetweenAreCaught) {
  dir.write("a.lua", "hello");
  dir.write("b.lua", "");
  std::vector<LobbyFile> pack = lobbyLuaFiles(root());
  std::vector<StoredZipEntry> entries = measurePack(pack);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].size, 5u);
  EXPECT_EQ(entries[0].crc, crc32Of("hello"));
  std::string archive;
  storedZip(pack, entries, [&archive](std::string_view bytes) { archive.append(bytes); });
  EXPECT_EQ(archive.size(), storedZipSize(entries));

  // With five bytes before and after, the size still agrees and only the checksum can give the
  // change away.
  dir.write("a.lua", "HELLO");  // same size, other bytes
  EXPECT_THROW(storedZip(pack, entries, [](std::string_view) {}), Error);
}

TEST_F(LobbyPackTest, LimitsOfTheArchiveFormat) {
  auto many = [](size_t count) { return std::vector<StoredZipEntry>(count, {"a.lua", 0, 0}); };
  // An entry count fits in 16 bits up to 65535. These entries take 30 + 5 + 46 + 5 = 86 bytes
  // each, about 5.6 MB in all, so the count alone decides.
  EXPECT_NO_THROW(checkPackLimits(many(65535)));
  EXPECT_THROW(checkPackLimits(many(65536)), Error);

  // The name's length is a 16-bit field too. The name is stored twice, yet the archive stays near
  // 131 KB, well clear of the size limit.
  EXPECT_NO_THROW(checkPackLimits({{std::string(65535, 'n'), 0, 0}}));
  EXPECT_THROW(checkPackLimits({{std::string(65536, 'n'), 0, 0}}), Error);

  // 30 + 5 + size + 46 + 5 + 22 bytes in all: the largest size that fits
  // leaves the archive exactly 0xFFFFFFFF bytes long.
  const uint64_t largest = 0xFFFFFFFFull - 108;
  EXPECT_NO_THROW(checkPackLimits({{"a.lua", largest, 0}}));
  try {
    checkPackLimits({{"a.lua", largest + 1, 0}});
    ADD_FAILURE() << "a 4 GiB pack was accepted";
  } catch (const Error& error) {
    EXPECT_TRUE(error.isUsage());
    EXPECT_EQ(error.text(), "the pack would be 4.0 GB; a lobby pack must be smaller than 4 GB");
  }
}

}  // namespace
}  // namespace gantrix
