// Writes a deterministic synthetic game build for the archive benchmarks.
//
//   synthetic_build [--size N[K|M|G]] [--single | --small COUNT] DIR
//
// The default build is 1 GiB: about 60% incompressible data (packed, already
// compressed assets), 30% compressible binary (meshes, tables, executables)
// and 10% a few thousand small text-like files. --single writes one
// incompressible file of the whole size instead; --small COUNT writes COUNT
// text-like files of that size each, 500 to a directory (a build of many
// small scripts and configs). The same options always give
// the same bytes, so runs on different days compare.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// splitmix64: fast, seedable, and good enough that Deflate finds nothing.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return next() % n; }
};

using Filler = void (*)(Random&, std::vector<char>&);

void incompressible(Random& random, std::vector<char>& block) {
  for (size_t i = 0; i + 8 <= block.size(); i += 8) {
    uint64_t v = random.next();
    std::memcpy(&block[i], &v, 8);
  }
}

// Records of small integers and quantised floats with repeats: compresses to
// roughly a quarter at fast Deflate levels, like vertex buffers and tables.
void compressibleBinary(Random& random, std::vector<char>& block) {
  size_t i = 0;
  while (i < block.size()) {
    if (random.below(8) == 0 && i >= 4096) {  // a repeat of recent data
      size_t back = 64 + random.below(4000), length = 32 + random.below(200);
      for (size_t k = 0; k < length && i < block.size(); ++k, ++i) block[i] = block[i - back];
      continue;
    }
    uint32_t record[4] = {static_cast<uint32_t>(random.below(1024)),
                          static_cast<uint32_t>(random.below(1024)) << 8,
                          0x3f800000u | static_cast<uint32_t>(random.below(256)) << 12,
                          static_cast<uint32_t>(i / 4096)};
    for (size_t k = 0; k < sizeof record && i < block.size(); ++k, ++i)
      block[i] = reinterpret_cast<const char*>(record)[k];
  }
}

const char* const kWords[] = {
    "local",  "function", "return", "player",  "health", "true",  "false", "vector3",
    "shader", "texture",  "= ",     "{",       "}",      "\n",    "  ",    "0.5",
    "1024",   "name:",    "value:", "enabled", "spawn",  "enemy", "level", "score"};

void textLike(Random& random, std::vector<char>& block) {
  size_t i = 0;
  while (i < block.size()) {
    const char* word = kWords[random.below(std::size(kWords))];
    for (size_t k = 0; word[k] != '\0' && i < block.size(); ++k) block[i++] = word[k];
    if (i < block.size()) block[i++] = ' ';
  }
}

void writeFile(const fs::path& path, uint64_t size, uint64_t seed, Filler fill) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  Random random{seed};
  std::vector<char> block(1 << 20);
  for (uint64_t left = size; left > 0;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    block.resize(n);
    fill(random, block);
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void writeMixedBuild(const fs::path& dir, uint64_t size) {
  const uint64_t packed = size * 6 / 10, binary = size * 3 / 10;
  const uint64_t small = size - packed - binary;
  for (int i = 0; i < 6; ++i)
    writeFile(dir / "data" / ("pak" + std::to_string(i) + ".pak"),
              packed / 6 + (i == 0 ? packed % 6 : 0), 100 + i, incompressible);
  const char* binaries[] = {"game.x86_64", "data/meshes.bin", "data/tables.bin"};
  for (int i = 0; i < 3; ++i)
    writeFile(dir / binaries[i], binary / 3 + (i == 0 ? binary % 3 : 0), 200 + i,
              compressibleBinary);
  // A few thousand small files at 1 GiB, fewer when the build is small.
  const uint64_t count = std::clamp<uint64_t>(small / (34 * 1024), 20, 4000);
  Random sizes{300};
  uint64_t left = small;
  for (uint64_t i = 0; i < count && left > 0; ++i) {
    uint64_t average = left / (count - i);
    uint64_t n = i + 1 == count ? left : std::min(left, average / 2 + sizes.below(average + 1));
    fs::path path = dir / "scripts" / ("mod" + std::to_string(i % 40)) /
                    ("file" + std::to_string(i) + (i % 3 == 0 ? ".lua" : ".json"));
    writeFile(path, n, 1000 + i, i % 5 == 0 ? compressibleBinary : textLike);
    left -= n;
  }
}

void writeSmallFiles(const fs::path& dir, uint64_t count, uint64_t size) {
  for (uint64_t i = 0; i < count; ++i)
    writeFile(dir / ("dir" + std::to_string(i / 500)) / ("file" + std::to_string(i) + ".cfg"), size,
              5000 + i, textLike);
}

uint64_t parseSize(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  uint64_t unit = 1;
  switch (*end) {
    case 'K':
    case 'k':
      unit = 1ull << 10;
      break;
    case 'M':
    case 'm':
      unit = 1ull << 20;
      break;
    case 'G':
    case 'g':
      unit = 1ull << 30;
      break;
    default:
      break;
  }
  return static_cast<uint64_t>(value * static_cast<double>(unit));
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t size = 1ull << 30;
  bool single = false;
  uint64_t small = 0;
  const char* dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      size = parseSize(argv[++i]);
    } else if (std::strcmp(argv[i], "--single") == 0) {
      single = true;
    } else if (std::strcmp(argv[i], "--small") == 0 && i + 1 < argc) {
      small = std::strtoull(argv[++i], nullptr, 10);
    } else if (argv[i][0] != '-' && dir == nullptr) {
      dir = argv[i];
    } else {
      dir = nullptr;
      break;
    }
  }
  if (dir == nullptr || size == 0) {
    std::fprintf(stderr,
                 "usage: synthetic_build [--size N[K|M|G]] [--single | --small COUNT] DIR\n");
    return 2;
  }
  fs::remove_all(dir);
  if (small > 0)
    writeSmallFiles(dir, small, size);
  else if (single)
    writeFile(fs::path(dir) / "game.pak", size, 7, incompressible);
  else
    writeMixedBuild(dir, size);
  return 0;
}
