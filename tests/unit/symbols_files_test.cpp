/*
 * Checks how a path named by the user becomes a symbols upload: a single .sym file, a zip of them,
 * or a directory that is packed into a temporary zip. Most tests write files into a scratch
 * directory, call prepareSymbols or checkSymHeader through usageErrorOf, and compare the exact
 * message. Limits are probed at the last accepted size and one byte beyond, with sparse files and
 * zips that only claim their sizes, so little data is written. The fixture points TMPDIR into the
 * scratch directory before each of its tests and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/create_zip.h"
#include "archive/zip_writer.h"
#include "core/error.h"
#include "symbols/symbol_files.h"
#include "sys/sha256.h"
#include "zip_test_support.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

// A valid header has the word MODULE and four more fields on the first line; the FILE line shows
// that more text may follow.
const std::string kModule = "MODULE Linux x86_64 0123456789ABCDEF0 game\nFILE 0 a.c\n";

// Symbol checks in a scratch directory that also serves as TMPDIR, so every
// test can see that no temporary archive was left behind.
class SymbolFilesTest : public testing::Test {
 protected:
  // The old value is copied before setenv, because setenv may invalidate the text getenv returned.
  // The flag is kept apart from the text so that an unset variable can be told from one set to
  // nothing.
  void SetUp() override {
    fs::create_directory(dir.path() / "tmp");
    const char* old = std::getenv("TMPDIR");
    hadTMPDIR_ = old != nullptr;
    if (old) savedTMPDIR_ = old;
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  }
  // Looks into the scratch "tmp" directly rather than through TMPDIR, so the check holds even if a
  // test has changed the variable. It runs while the member dir still exists.
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp")) << "a temporary file was left";
    if (hadTMPDIR_)
      setenv("TMPDIR", savedTMPDIR_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  // The usage error's text, or "" when the call succeeded.
  template <typename Call>
  std::string usageErrorOf(Call&& call) {
    // Only Error is caught; another exception escapes and fails the test. An Error of another kind
    // still gives its text, but the expectation above the return marks the test as failed.
    try {
      call();
    } catch (const Error& error) {
      EXPECT_TRUE(error.isUsage()) << error.text();
      return error.text();
    }
    return "";
  }

  // A file of `size` bytes that starts with a MODULE line; sparse beyond it.
  std::string sparseSym(const std::string& name, int64_t size) {
    std::string path = dir.write(name, kModule);
    // Growing the file by resize leaves a hole after the header, so a file of 512 MB takes almost
    // no disk space and no time to write.
    fs::resize_file(path, static_cast<uintmax_t>(size));
    return path;
  }

  // An archive whose central directory claims the given uncompressed sizes,
  // written by the real writer with a stage that only pretends to compress.
  std::string claimedZip(const std::string& name,
                         const std::vector<std::pair<std::string, uint64_t>>& entries) {
    // The writer keeps using this one object, so its claimed size can be changed between entries.
    // It ignores its input and reports the claim as the uncompressed size.
    struct Pretend : EntryCompressor {
      uint64_t claimed = 0;
      CompressedEntry compress(const ByteSource&, ByteSink& sink) override {
        // Enough bytes for the claim to be possible for Deflate.
        std::string data(static_cast<size_t>(claimed / 1000 + 1), '\0');
        // For a claim of 512 MB, 536870912 / 1000 + 1 gives 536871 zero bytes. The compressed size
        // is the true count written, so the archive's layout stays consistent and only the
        // uncompressed size is made up.
        sink.write(data.data(), data.size());
        return {.crc32 = 0, .uncompressedSize = claimed, .compressedSize = data.size()};
      }
    } pretend;
    std::string path = dir / name;
    FileHandle file = FileHandle::createTruncate(path);
    ArchiveOutput out(file);
    ZipWriter writer(out, pretend);
    for (auto& [entry, size] : entries) {
      // The claim has to be set before writeEntryData, which is where the compressor reports it.
      // The source returns 0 at once, meaning there is no input.
      pretend.claimed = size;
      writer.beginEntry({.name = entry, .mode = 0100644});
      writer.writeEntryData([](char*, size_t) { return size_t{0}; });
    }
    writer.finish();
    out.finish();
    return path;
  }

  ScratchDir dir;

 private:
  bool hadTMPDIR_ = false;
  std::string savedTMPDIR_;
};

TEST_F(SymbolFilesTest, HeaderTable) {
  // The fields are split at runs of white space, Unicode spaces included, but only within the
  // first line: a leading space is fine, a leading line feed makes that line empty. The literal is
  // broken before "ABC" because those letters are hex digits and would otherwise join the escape.
  const std::pair<std::string, bool> cases[] = {
      {kModule, true},
      {"MODULE windows x86 ABC game.pdb", true},          // no line feed at all
      {"MODULE mac arm64 ABC My Game Name\n", true},      // name with spaces
      {"  MODULE\tlinux  x86_64\r ABC\vgame\r\n", true},  // runs of white space
      {"MODULE\xc2\xa0linux\xe2\x80\x83x86\xe3\x80\x80"
       "ABC\xc2\x85game\n",
       true},  // Unicode spaces
      {"module Linux x86_64 ABC game\n", false},
      {"MODULE Linux x86_64 ABC\nname-on-the-next-line\n", false},
      {"MODULEX Linux x86_64 ABC game\n", false},
      {"\nMODULE Linux x86_64 ABC game\n", false},
      {"MODULE\xc2\xa1linux x86 ABC game\n", false},  // U+00A1 is not a space
      {"", false},
  };
  for (const auto& [content, passes] : cases) {
    std::string path = dir.write("case.sym", content);
    std::string error = usageErrorOf([&] { checkSymHeader(path); });
    if (passes) {
      EXPECT_EQ(error, "") << content;
    } else {
      EXPECT_EQ(error, path +
                           " is not a Breakpad symbol file (the first line must be MODULE "
                           "<os> <arch> <id> <name>)")
          << content;
    }
  }
  EXPECT_EQ(usageErrorOf([&] { checkSymHeader(dir / "absent.sym"); }),
            "cannot open " + dir / "absent.sym" + ": No such file or directory");
}

TEST_F(SymbolFilesTest, LongFirstLineIsStreamed) {
  // "MODULE" then 3 MB of spaces and one more word: decided at the very end.
  std::string line = "MODULE a b c" + std::string(3 << 20, ' ') + "d\n";
  EXPECT_EQ(usageErrorOf([&] { checkSymHeader(dir.write("long.sym", line)); }), "");
  // The same length with only four fields must fail, which shows that a long line is not simply
  // accepted.
  std::string shortLine = "MODULE a b" + std::string(3 << 20, '\t') + "c";
  EXPECT_NE(usageErrorOf([&] { checkSymHeader(dir.write("short.sym", shortLine)); }), "");
}

TEST_F(SymbolFilesTest, SingleFiles) {
  // The extension is matched without regard to case, and the upload keeps the path as given.
  std::string upper = dir.write("game.SYM", kModule);
  SymbolUpload upload = prepareSymbols(upper);
  EXPECT_EQ(upload.path, upper);
  EXPECT_EQ(upload.count, 1);
  EXPECT_EQ(upload.size, static_cast<int64_t>(kModule.size()));
  EXPECT_EQ(upload.checksum, "");
  upload.cleanup();
  EXPECT_TRUE(fs::exists(upper));  // the user's file is never removed

  std::string atLimit = sparseSym("limit.sym", kMaxSymbolFileSize);
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(atLimit); }), "");
  // One byte over the limit still prints as 512.0 MB, since the message rounds to one decimal.
  std::string over = sparseSym("over.sym", kMaxSymbolFileSize + 1);
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(over); }),
            over + " is 512.0 MB; a symbol file can be at most 512 MB");

  // The .txt and extensionless files hold a valid header, so they are refused for their names
  // alone. In the last case the path is a directory, and that decides before its .sym ending does.
  const std::pair<std::string, std::string> refusals[] = {
      {dir / "missing.sym", "cannot read " + dir / "missing.sym" + ": No such file or directory"},
      {dir.write("notes.txt", kModule),
       dir / "notes.txt" + " must be a .sym file, a .zip of .sym files, or a directory"},
      {dir.write("noext", kModule),
       dir / "noext" + " must be a .sym file, a .zip of .sym files, or a directory"},
      {fs::path(dir.write("folder.sym/inner.txt", kModule)).parent_path().string(),
       dir / "folder.sym" + " has no .sym files"},  // a directory whatever its name
  };
  for (const auto& [path, error] : refusals)
    EXPECT_EQ(usageErrorOf([&] { prepareSymbols(path); }), error);
}

TEST_F(SymbolFilesTest, ZipCountsAndLimits) {
  std::vector<std::string> files;
  // The content "x" is no symbol header, yet the zip below is accepted: for a zip the entries are
  // judged by name and size, not by their first line.
  for (int i = 0; i < 201; ++i)
    files.push_back(dir.write("many/f" + std::to_string(i) + ".sym", "x"));
  files.push_back(dir.write("many/readme.txt", "not counted"));

  std::vector<std::string> twoHundred(files.begin(), files.begin() + 200);
  // The last element is readme.txt, so this zip has 201 entries but 200 that count, exactly the
  // limit.
  twoHundred.push_back(files.back());
  createZip(dir / "SYMBOLS.ZIP", twoHundred);
  SymbolUpload upload = prepareSymbols(dir / "SYMBOLS.ZIP");
  EXPECT_EQ(upload.count, 200);

  createZip(dir / "201.zip", files);
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(dir / "201.zip"); }),
            dir / "201.zip" + " has more than 200 .sym files; split it");

  createZip(dir / "none.zip", {files.back()});
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(dir / "none.zip"); }),
            dir / "none.zip" + " has no .sym files");

  // 512u << 20 is 536870912 bytes, and one more is too many. The message names the entry as
  // spelled in the archive.
  std::string big = claimedZip("big.zip", {{"a.sym", 1}, {"dir/huge.SYM", (512u << 20) + 1}});
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(big); }),
            "dir/huge.SYM in " + big + " is larger than 512 MB");
  std::string atLimit = claimedZip(
      "limit.zip",
      {{"a.sym", 512u << 20}, {"b.sym", 512u << 20}, {"c.sym", 512u << 20}, {"d.sym", 512u << 20}});
  // Four entries of 512 MB make exactly 2 GB, which is still allowed; in the next archive the
  // single byte of "e.sym" tips the sum over.
  EXPECT_EQ(prepareSymbols(atLimit).count, 4);
  std::string total = claimedZip("total.zip", {{"a.sym", 512u << 20},
                                               {"b.sym", 512u << 20},
                                               {"c.sym", 512u << 20},
                                               {"d.sym", 512u << 20},
                                               {"folder.sym/", 0},
                                               {"e.sym", 1}});
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(total); }),
            "the .sym files in " + total + " add up to more than 2 GB");

  std::string oversized = dir.write("oversized.zip", "");
  // The size of the zip itself is refused before its content matters: this file is one hole of
  // 1073741825 bytes and holds no zip structure at all.
  fs::resize_file(oversized, (1u << 30) + 1);
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(oversized); }),
            oversized + " is 1.0 GB; a symbols upload can be at most 1 GB");

  std::string broken = dir.write("broken.zip", "PK\x03\x04 this is not really a zip");
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(broken); }),
            broken + " is not a readable zip: no end of central directory record");
}

TEST_F(SymbolFilesTest, DirectoryIsPackedUnderShortNames) {
  dir.write("syms/nested/deep/b.sym", kModule);
  // The longer content makes the two files differ, and writing b before a shows that the listing's
  // order comes from the packing, not from creation.
  dir.write("syms/nested/deep/a.sym", kModule + "more");
  dir.write("syms/nested/deep/readme.md", "skipped");
  SymbolUpload upload = prepareSymbols(dir / "syms");
  EXPECT_EQ(upload.count, 2);
  EXPECT_EQ(fs::path(upload.path).parent_path(), dir.path() / "tmp");
  // The archive has no name on disk: it is read through the handle the
  // upload will use.
  EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
  // Stops the test on null, because the next line dereferences the handle.
  ASSERT_NE(upload.openArchive(), nullptr);
  // Size, checksum and unzip all work on paths, so the open handle is turned into one that reaches
  // the nameless archive.
  std::string archive = testing_support::descriptorPath(upload.openArchive()->native());
  EXPECT_EQ(upload.size, static_cast<int64_t>(fs::file_size(archive)));
  EXPECT_EQ(upload.checksum, calculateSHA256(archive));
  auto listing = testing_support::runCommand("unzip -Z1 " + testing_support::shellQuote(archive));
  // The directories nested/deep are gone from the names, and readme.md was not packed.
  EXPECT_EQ(listing.output, "a.sym\nb.sym\n");
  // Cleanup gives up the archive, after which there is no handle left to read from.
  upload.cleanup();
  EXPECT_EQ(upload.openArchive(), nullptr);
}

TEST_F(SymbolFilesTest, DirectoryRefusals) {
  fs::create_directories(dir.path() / "empty/sub");
  dir.write("empty/sub/notes.txt", "x");
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(dir / "empty"); }),
            dir / "empty" + " has no .sym files");

  // Names run from 1000 to 1200, all four digits, so their byte order is also their number order
  // and 9999.sym, added below, comes last.
  for (int i = 0; i < 201; ++i) dir.write("lots/" + std::to_string(1000 + i) + ".sym", kModule);
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(dir / "lots"); }),
            dir / "lots" + " has 201 .sym files; upload at most 200 at a time");
  // Every file is examined before counting: a bad one late in the walk wins.
  dir.write("lots/9999.sym", "not a symbol file");
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(dir / "lots"); }),
            dir / "lots/9999.sym" +
                " is not a Breakpad symbol file (the first line must be MODULE <os> <arch> <id> "
                "<name>)");

  // Each file is exactly at its own limit, so only the sum can fail: 5 * 512 MB is 2560 MB, or 2.5
  // GB.
  for (int i = 0; i < 5; ++i) sparseSym("heavy/" + std::to_string(i) + ".sym", kMaxSymbolFileSize);
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(dir / "heavy"); }),
            "the .sym files in " + dir / "heavy" + " add up to 2.5 GB; the limit is 2 GB");
  // With the sum still too large, a file over its own limit is reported instead of the total.
  sparseSym("heavy/9.sym", kMaxSymbolFileSize + 1);
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(dir / "heavy"); }),
            dir / "heavy/9.sym" + " is 512.0 MB; a symbol file can be at most 512 MB");

  // Two names equal but for case cannot both go into one archive.
  dir.write("clash/A.sym", kModule);
  // This needs a file system that tells case apart; elsewhere the second write would land in the
  // first file and there would be no clash.
  dir.write("clash/a.sym", kModule);
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(dir / "clash"); }),
            "cannot zip " + dir / "clash" + ": " + dir / "clash/A.sym" + " and " +
                dir / "clash/a.sym" + " would have the same name in the zip (a.sym)");
}

TEST_F(SymbolFilesTest, UnreadableSubdirectoryStopsTheScan) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  dir.write("locked/ok.sym", kModule);
  dir.write("locked/inner/x.sym", kModule);
  // ok.sym beside it could be packed, but the scan must fail rather than send an upload that
  // silently lacks the files in "inner".
  fs::permissions(dir.path() / "locked/inner", fs::perms::none);
  EXPECT_EQ(usageErrorOf([&] { prepareSymbols(dir / "locked"); }),
            "cannot scan " + dir / "locked" + ": " + dir / "locked/inner" + ": Permission denied");
}

TEST_F(SymbolFilesTest, TemporaryDirectoryMissingIsAPlainError) {
  dir.write("s/a.sym", kModule);
  // The directory is never created, so packing has nowhere to put its archive. The fault lies with
  // the machine and not with the user's input, hence a plain error and a direct try instead of
  // usageErrorOf.
  setenv("TMPDIR", (dir / "gone").c_str(), 1);
  try {
    prepareSymbols(dir / "s");
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.kind(), ErrorKind::Plain);
  }
  // FAIL leaves the test body at once and skips this line; TearDown puts the outer value back in
  // either case.
  setenv("TMPDIR", (dir / "tmp").c_str(), 1);
}

TEST(SymbolExtensionTest, Table) {
  // Both kinds of slash end a directory name on any system, so the dot in "dir.sym\file" is not
  // taken for an extension. The result is in lower case.
  const std::pair<const char*, const char*> cases[] = {
      {"a/b.SYM", ".sym"},   {"x.zip", ".zip"}, {"dir.sym/file", ""},
      {"dir.sym\\file", ""}, {"noext", ""},     {"a\\b.Zip", ".zip"},
  };
  for (auto [path, want] : cases) EXPECT_EQ(symbolExtension(path), want) << path;
}

}  // namespace
}  // namespace gantrix
