// What the addfiles end-to-end tests share: a fixture with the emulator, a
// working directory and a TMPDIR of the test's own (checked empty at the end:
// no archive may outlive a run), manifests, generated build files, and the
// upload requests as the emulator logged them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/create_zip.h"
#include "e2e/support/harness.h"

namespace gantrix::e2e {

inline constexpr const char* kFilesPath = "/api/v1/tool/upload/files";
inline constexpr const char* kSessionsPath = "/api/v1/tool/upload/sessions";
inline constexpr const char* kCreateBuildPath = "/api/v1/tool/upload/build";
inline constexpr int64_t kMiB = 1 << 20;

// The store's record of an empty 1.2.0 linux/x86_64 stable game build, which
// addfiles with the fixture's manifest finds and reuses.
inline Json existingBuild(const char* buildID) {
  return {{"build_id", buildID}, {"version", "1.2.0"}, {"build_type", "game"},
          {"os", "linux"},       {"arch", "x86_64"},   {"channel", "stable"},
          {"app_id", ""},        {"symbols", 0},       {"files", Json::array()}};
}

// `size` incompressible bytes, the same for the same seed, written in blocks
// so a large file never sits in memory.
inline void writeRandomFile(const std::filesystem::path& path, int64_t size, uint64_t seed = 1) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937_64 random(seed);
  std::vector<uint64_t> block(8192);
  for (int64_t left = size; left > 0;) {
    for (uint64_t& word : block) word = random();
    auto bytes = static_cast<std::streamsize>(std::min<int64_t>(left, block.size() * 8));
    out.write(reinterpret_cast<const char*>(block.data()), bytes);
    left -= bytes;
  }
}

class AddfilesTest : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(isEmptyOnceSettled(tmp.path())) << "an archive was left in TMPDIR";
  }

  Environment env() const {
    Environment e = store.env();
    e["TMPDIR"] = tmp.path().string();
    e["GANTRIX_RETRY_SCALE"] = "0.01";
    return e;
  }
  RunResult run(const std::string& command, std::vector<std::string> args) {
    args.insert(args.begin(), command);
    return runGantrix(args,
                      {.env = env(), .cwd = dir.path(), .timeout = std::chrono::seconds(120)});
  }
  RunResult addfiles(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--asset", "addfiles.yml"});
    return run("addfiles", args);
  }

  // addfiles.yml for version 1.2.0 of a game on linux/x86_64/stable unless
  // `extra` sets more (os, engine_version, app...), listing `files`.
  void writeManifest(const std::vector<std::string>& files, const std::string& extra = "") {
    std::string text = "version: v1\nspec: addfiles\nasset:\n  type: game\n  version: 1.2.0\n" +
                       extra + "  files:\n";
    for (const std::string& file : files) text += "    - file: " + file + "\n";
    if (extra.find("  os:") == std::string::npos)
      text += "  os: linux\n  arch: x86_64\n  channel: stable\n";
    dir.write("addfiles.yml", text);
  }

  // Files whose archive, as gantrix packs them, is exactly `target` bytes:
  // one large incompressible file, sized by packing trial archives, and a
  // small one that takes up the last few bytes. Gives their full paths.
  std::vector<std::string> filesZippingTo(int64_t target) {
    std::vector<std::string> files = {(dir.path() / "game.pak").string(),
                                      (dir.path() / "pad.bin").string()};
    std::string trial = (dir.path() / "trial.zip").string();
    int64_t large = target - target / 256, small = 100;
    for (int attempt = 0; attempt < 12; ++attempt) {
      writeRandomFile(files[0], large, 7);
      writeRandomFile(files[1], small, 8);
      int64_t size = createZip(trial, files).size;
      int64_t off = target - size;
      if (off == 0) break;
      if (off > -60 && off < 60 && small + off >= 0 && small + off <= 200)
        small += off;
      else
        large += off;
    }
    std::filesystem::remove(trial);
    return files;
  }

  // The logged requests to one path, in order.
  std::vector<Json> requestsTo(const std::string& path) { return store.requestsTo(path); }
  static const Json& part(const Json& request, const std::string& name) {
    return formPart(request, name);
  }

  TempDir dir;
  TempDir tmp;
  Devstore store;
};

}  // namespace gantrix::e2e
