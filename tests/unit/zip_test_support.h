// Scratch files for the archive and symbol tests: a private directory that
// vanishes with the fixture, file writers, and a way to run outside readers.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace gantrix::testing_support {

namespace fs = std::filesystem;

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "gantrix-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    // Tests take permissions away; give them back so everything can go.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

  // Writes the file (creating its directories) and gives its path.
  std::string write(const std::string& relative, const std::string& content) const {
    fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    // A new file each time: truncating a written file makes some file
    // systems flush it to disk on close, which slows tests that rewrite.
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }

 private:
  fs::path path_;
};

// Deterministic bytes that compress somewhat: for contents that must survive
// a round trip intact.
inline std::string patternedBytes(size_t size, unsigned seed = 1) {
  std::string data(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    data[i] = static_cast<char>(i % 3 == 0 ? 'a' + (i / 64) % 26 : state >> 24);
  }
  return data;
}

// Bytes that Deflate cannot shrink (splitmix64).
inline std::string incompressibleBytes(size_t size, uint64_t seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed += 0x9e3779b97f4a7c15ull;
    uint64_t z = (seed ^ (seed >> 30)) * 0xbf58476d1ce4e5b9ull;
    data[i] = static_cast<char>((z ^ (z >> 27)) >> 56);
  }
  return data;
}

// Text-like bytes that shrink to a fraction.
inline std::string textBytes(size_t size, uint64_t seed) {
  static const char* const kWords[] = {"player ", "health ", "= ", "{\n", "}\n", "0.5 ", "spawn "};
  const std::string pick = incompressibleBytes(size, seed);
  std::string data;
  for (size_t i = 0; data.size() < size; ++i)
    data += kWords[static_cast<unsigned char>(pick[i % size]) % std::size(kWords)];
  data.resize(size);
  return data;
}

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a shell command line and gives its exit status and standard output.
inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    result.output.append(buffer.data(), n);
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A path that opens the file behind a descriptor of this process, from this
// process or another: the way to read a temporary file that has no name.
inline std::string descriptorPath(intptr_t descriptor) {
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor);
}

inline std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace gantrix::testing_support
