// The single-core work of packing a directory, stage by stage, to put a floor
// under the packer's times:
//
//   pack_floor SCRATCH_FILE DIR
//
// On one thread, in the packer's own blocks: reading every regular file below
// DIR (walk order, warm cache), deflating the blocks as the packer does
// (ISA-L level 1, CRC-32, the samples that skip incompressible data), SHA-256
// of the deflated bytes in memory, and writing them to SCRATCH_FILE (removed
// afterwards) into space reserved ahead as the packer does. Prints one line:
//   read=S deflate=S sha256=S write=S work=S
// The packer cannot beat max(sha256, work / N) on N cores: the hash is one
// serial stream, the rest at best shares the cores perfectly.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "archive/deflate_block.h"
#include "archive/entry_blocks.h"
#include "sys/file_handle.h"
#include "sys/sha256.h"
#include "sys/space_reservation.h"
#include "sys/walk.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stopwatch {
  double seconds = 0;
  template <typename Step>
  void time(Step&& step) {
    auto start = Clock::now();
    step();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pack_floor SCRATCH_FILE DIR\n");
    return 2;
  }
  try {
    std::vector<std::string> files;
    gantrix::walkTree(argv[2], [&](const gantrix::WalkEntry& entry) {
      if (!entry.directory && !entry.symlink) files.push_back(entry.path);
    });
    Stopwatch read, deflate, sha, write;
    gantrix::FileHandle scratch = gantrix::FileHandle::createTruncate(argv[1]);
    gantrix::SpaceReservation reservation(scratch, 0);
    int64_t written = 0;
    gantrix::BlockBuffer buffers[2];
    gantrix::BlockDeflater deflater;
    gantrix::DeflatedBlock deflated;
    gantrix::Sha256 hash;
    for (const std::string& path : files) {
      gantrix::FileHandle file;
      read.time([&] { file = gantrix::FileHandle::openRead(path); });
      const gantrix::BlockBuffer* previous = nullptr;
      for (size_t turn = 0;; turn ^= 1) {
        gantrix::BlockBuffer& block = buffers[turn];
        read.time([&] {
          block.fill([&](char* to, size_t room) { return file.read(to, room); }, previous);
        });
        deflate.time([&] { deflater.deflate(block.input(), deflated); });
        sha.time([&] {
          for (std::string_view piece : deflated.pieces) hash.update(piece.data(), piece.size());
        });
        write.time([&] {
          written += static_cast<int64_t>(deflated.size);
          reservation.cover(written);
          scratch.writeAll(deflated.pieces);
        });
        if (block.last()) break;
        previous = &block;
      }
      read.time([&] { file.close(); });
    }
    write.time([&] { scratch.close(); });
    unlink(argv[1]);
    std::printf("read=%.3f deflate=%.3f sha256=%.3f write=%.3f work=%.3f\n", read.seconds,
                deflate.seconds, sha.seconds, write.seconds,
                read.seconds + deflate.seconds + sha.seconds + write.seconds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pack_floor: %s\n", error.what());
    return 1;
  }
  return 0;
}
