// Packs a directory the way a build archive is made and prints what it cost:
//
//   pack_checksum [--threads N] ARCHIVE DIR
//
// Every regular file below DIR, in walk order, goes through createZip, which
// also computes the archive's SHA-256 while writing, with N deflate threads
// (default: one per core); an old ARCHIVE is removed first. Prints one line:
//   files=N input=BYTES archive=BYTES seconds=S sha256=HEX peak_rss_kib=K
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/create_zip.h"
#include "sys/walk.h"

int main(int argc, char** argv) {
  gantrix::ZipOptions options;
  if (argc == 5 && std::strcmp(argv[1], "--threads") == 0) {
    options.deflateThreads = static_cast<unsigned>(std::atoi(argv[2]));
    argv += 2;
    argc -= 2;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: pack_checksum [--threads N] ARCHIVE DIR\n");
    return 2;
  }
  try {
    std::vector<std::string> files;
    uint64_t input = 0;
    gantrix::walkTree(argv[2], [&](const gantrix::WalkEntry& entry) {
      if (entry.directory || entry.symlink) return;
      files.push_back(entry.path);
      input += std::filesystem::file_size(entry.path);
    });
    // The tool always packs into a fresh file. Truncating an old archive
    // instead would make ext4 write the new one to disk when it is closed
    // (its guard for files replaced by truncation), which is not our cost.
    std::filesystem::remove(argv[1]);
    auto start = std::chrono::steady_clock::now();
    gantrix::ZipSummary summary = gantrix::createZip(argv[1], files, options);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("files=%zu input=%llu archive=%lld seconds=%.3f sha256=%s peak_rss_kib=%ld\n",
                files.size(), static_cast<unsigned long long>(input),
                static_cast<long long>(summary.size), seconds, summary.sha256.c_str(),
                usage.ru_maxrss);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pack_checksum: %s\n", error.what());
    return 1;
  }
  return 0;
}
