// The Windows path rules are plain text functions, checked here on any system.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "archive/zip_names.h"
#include "sys/mode_bits.h"
#include "sys/windows_file_mode.h"
#include "sys/windows_names.h"
#include "sys/windows_paths.h"
#include "unit/posix_only.h"

namespace gantrix::windows {
namespace {

TEST(WindowsPathsTest, Volumes) {
  // The volume comes back as typed, with its letter case and slashes unchanged. A drive needs a
  // letter, so "1:" has none, and a share needs both a server and a share name: three leading
  // backslashes leave the server empty.
  const std::pair<const char*, const char*> cases[] = {
      {R"(C:\a)", "C:"},
      {"c:", "c:"},
      {"C:rel", "C:"},
      {R"(\\server\share\a)", R"(\\server\share)"},
      {"//server/share", "//server/share"},
      {R"(\\server)", ""},  // a server without a share
      {R"(\\\x\y)", ""},
      {R"(\a)", ""},
      {"1:", ""},
      {"a/b", ""},
  };
  for (auto [in, want] : cases) EXPECT_EQ(volumeName(in), want) << in;
}

TEST(WindowsPathsTest, CleanReadsBothSeparatorsAndStaysOnItsVolume) {
  // A root stops "..", so C:\..\..\x becomes C:\x. Without a root it has to be kept: in C:a\..\..
  // the first ".." cancels a and the second remains, giving C:.. and not C:\. A bare "C:" becomes
  // "C:." because it means the current directory on that drive.
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {"a/b\\c", R"(a\b\c)"},
      {R"(.\a\.\b\)", R"(a\b)"},
      {R"(a\..\..)", ".."},
      {R"(C:\..\..\x)", R"(C:\x)"},
      {"C:/", R"(C:\)"},
      {"C:", "C:."},
      {R"(C:a\..\..)", "C:.."},
      {R"(\..\x)", R"(\x)"},
      {"//srv/share/a/../../..", R"(\\srv\share\)"},
      {R"(\\srv\share)", R"(\\srv\share)"},
      {R"(C:\dir\\file.txt)", R"(C:\dir\file.txt)"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(cleanPath(in), want) << in;
  EXPECT_EQ(joinPath(R"(C:\build)", "bin/game.exe"), R"(C:\build\bin\game.exe)");
  // The joined path is cleaned too, so ".." cannot climb above the drive's root. Two empty parts
  // give an empty string, not the "." that cleanPath returns for empty input.
  EXPECT_EQ(joinPath(R"(C:\)", ".."), R"(C:\)");
  EXPECT_EQ(joinPath("", ""), "");
}

TEST(WindowsPathsTest, ElementsOfAPath) {
  struct Case {
    const char* path;
    const char* base;
    const char* dir;
    const char* ext;
  };
  const Case cases[] = {
      {R"(C:\a\b.txt)", "b.txt", R"(C:\a)", ".txt"},
      {"C:/a/b.TXT", "b.TXT", R"(C:\a)", ".TXT"},
      {R"(C:\)", R"(\)", R"(C:\)", ""},
      {R"(C:\a)", "a", R"(C:\)", ""},
      {"b", "b", ".", ""},
      {R"(dir.v2\file)", "file", "dir.v2", ""},
      {R"(\\srv\share\x.zip)", "x.zip", R"(\\srv\share\)", ".zip"},
      {R"(\\srv\share)", R"(\)", R"(\\srv\share)", ""},
      {"", ".", ".", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(baseName(c.path), c.base) << c.path;
    EXPECT_EQ(dirName(c.path), c.dir) << c.path;
    EXPECT_EQ(extension(c.path), c.ext) << c.path;
  }
}

// C:x depends on the current directory of that drive and \x on the current drive, so neither is
// absolute. A share is absolute on its own, even with nothing after it.
TEST(WindowsPathsTest, OnlyAVolumeWithARootIsAbsolute) {
  for (const char* path : {R"(C:\x)", "c:/", R"(\\srv\share\x)", R"(\\srv\share)"})
    EXPECT_TRUE(isAbsolute(path)) << path;
  for (const char* path : {"x", "C:x", "C:", R"(\x)", "/x", ""})
    EXPECT_FALSE(isAbsolute(path)) << path;
}

TEST(WindowsNamesTest, DevicesTrailingDotsAndForbiddenCharacters) {
  // The device check looks at the text before the first dot, without trailing spaces and in any
  // letter case: "aux.tar.gz" is judged as aux and "LPT9 .log" as LPT9. The tab row is an ordinary
  // literal because it needs a real tab, which the message repeats unescaped.
  const std::pair<const char*, const char*> refused[] = {
      {"CON", R"("CON" is a device name on Windows)"},
      {"nul.txt", R"("nul.txt" is a device name on Windows)"},
      {"Com1", R"("Com1" is a device name on Windows)"},
      {"LPT9 .log", R"("LPT9 .log" is a device name on Windows)"},
      {"aux.tar.gz", R"("aux.tar.gz" is a device name on Windows)"},
      {"file.", R"("file." ends in a dot or a space, which Windows drops)"},
      {"file ", R"("file " ends in a dot or a space, which Windows drops)"},
      {"a:b", R"("a:b" holds a character Windows does not allow in names)"},
      {"what?", R"("what?" holds a character Windows does not allow in names)"},
      {"tab\there", "\"tab\there\" holds a character Windows does not allow in names"},
  };
  for (auto [name, why] : refused) EXPECT_EQ(nameProblem(name), why) << name;
  // Near misses that have to pass. "." and ".." end in a dot but are path steps, COM0 and COM10
  // fall outside the single digits 1 to 9, and a device name counts just when it is the whole text
  // before the dot.
  for (const char* name : {".", "..", "console", "COM0", "COM10", "nul_file", "LPT", "a.b c",
                           ".gitignore", "données.txt"})
    EXPECT_EQ(nameProblem(name), "") << name;
}

TEST(WindowsNamesTest, PathsAreJudgedElementByElementAfterTheVolume) {
  // The volume is skipped first, otherwise the colon in C: would be refused like the one in
  // b:stream below. Both separators split the path, and the message quotes the failing element,
  // not the whole path.
  EXPECT_EQ(pathProblem(R"(C:\build\game.exe)"), "");
  EXPECT_EQ(pathProblem(R"(\\srv\share\build\..\x.zip)"), "");
  EXPECT_EQ(pathProblem("C:/build/nul/x"), R"("nul" is a device name on Windows)");
  EXPECT_EQ(pathProblem(R"(build\logs.\x)"),
            R"("logs." ends in a dot or a space, which Windows drops)");
  EXPECT_EQ(pathProblem(R"(C:\a\b:stream)"),
            R"("b:stream" holds a character Windows does not allow in names)");
}

TEST(WindowsFileModeTest, ModesByKindExtensionAndReadOnly) {
  struct Case {
    bool directory;
    bool readOnly;
    const char* name;
    uint32_t mode;
  };
  // An .exe, .cmd, .bat or .sh extension, in any letter case, adds the execute bits. It is read
  // from the last element, so exe\readme stays 0644. Read-only then removes the write bits: 0644
  // becomes 0444 and 0755 becomes 0555. A directory starts from 0755 whatever its name.
  const Case cases[] = {
      {false, false, R"(C:\b\data.pak)", mode::kRegular | 0644},
      {false, false, R"(C:\b\Game.EXE)", mode::kRegular | 0755},
      {false, false, "run.sh", mode::kRegular | 0755},
      {false, false, R"(tools\setup.cmd)", mode::kRegular | 0755},
      {false, false, R"(exe\readme)", mode::kRegular | 0644},
      {false, true, "notes.txt", mode::kRegular | 0444},
      {false, true, "start.bat", mode::kRegular | 0555},
      {true, false, R"(C:\b\bin.exe)", mode::kDirectory | 0755},
      {true, true, "locked", mode::kDirectory | 0555},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fileMode(c.directory, c.readOnly, c.name), c.mode) << c.name;
}

// Where a file lies relative to a directory follows the running system's
// rules; on Windows a name matches in any letter case, a volume only itself.
TEST(WindowsRelativePathTest, NamesMatchInAnyCaseAndVolumesNeverMeet) {
  // gantrix::relativePath follows the system it runs on, unlike the text functions tested above,
  // so the rows below hold on Windows alone.
  SKIP_UNLESS_WINDOWS("the running system's path rules");
  struct Case {
    const char* base;
    const char* target;
    std::optional<std::string> relative;
  };
  // The result keeps the target's spelling, as in Game.exe. The bytes \xc3\xa9 are a lowercase é
  // set against the capital É in the base, so matching has to ignore case beyond ASCII. No run of
  // ".." leads from one drive to another, hence nullopt for D:.
  const Case cases[] = {
      {R"(C:\Build)", R"(c:\build\Game.exe)", "Game.exe"},
      {R"(C:\Build\Sub)", R"(C:\BUILD\sub\x\y.pak)", R"(x\y.pak)"},
      {R"(C:\Élan)", "C:\\\xc3\xa9LAN\\x", "x"},
      {R"(C:\Build)", R"(C:\Other\x)", R"(..\Other\x)"},
      {R"(C:\Build)", R"(D:\Build\x)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " -> " + c.target);
    EXPECT_EQ(gantrix::relativePath(c.base, c.target), c.relative);
  }
}

}  // namespace
}  // namespace gantrix::windows
