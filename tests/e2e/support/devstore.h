// The local store emulator as a test fixture member: started on a free port
// with its own state file, stopped (and checked for a clean exit) when the
// test ends. Its control endpoints let a test seed state, plant faults and
// read back every request the services received.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/process.h"
#include "e2e/support/temp_dir.h"
#include "text/json.h"

namespace gantrix::e2e {

// The part called `name` of a logged multipart request (null when absent).
const Json& formPart(const Json& request, const std::string& name);

// The SHA-256 of `bytes` as the service writes it: 64 lower-case hex digits.
std::string sha256Of(std::string_view bytes);

class Devstore {
 public:
  // Starts DEVSTORE_BIN with --port 0, a state file in its own temporary
  // directory, and `extraArgs`. Throws (failing the test) with the
  // emulator's standard error when it does not come up.
  explicit Devstore(std::vector<std::string> extraArgs = {});
  // SIGTERM, then waits; a non-zero exit (a sanitizer report, say) fails the test.
  ~Devstore();
  Devstore(const Devstore&) = delete;
  Devstore& operator=(const Devstore&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::string origin() const;  // "http://127.0.0.1:PORT"
  std::string url() const;     // the API base: origin() + "/api/v1"
  std::string accessToken() const { return "devstore-access"; }
  std::string secretKey() const { return "devstore-secret"; }
  // KORVANE_API_URL and KORVANE_UPLOAD_URL set to url(), and the deploy key
  // in KORVANE_ACCESS_TOKEN and KORVANE_SECRET_KEY: a run against this store.
  Environment env() const;

  // One rule; see devstore/README.md for its fields. Throws when refused.
  void addFault(const Json& rule);
  void clearFaults();
  Json faults();  // the rules with "seen" and "used" counts
  // Every request the services received since the last clear, in order.
  Json requests();
  // Those of them made to one path, in order.
  std::vector<Json> requestsTo(const std::string& path);
  void clearRequests();
  Json state();
  // Merges `patch` into the state (JSON merge patch: objects merge, null
  // removes a member, anything else replaces).
  void seed(const Json& patch);

  const std::filesystem::path& stateFile() const { return stateFile_; }
  // What the emulator wrote to standard error so far: one line per request.
  std::string log() const;

 private:
  Json control(const std::string& method, const std::string& path, const Json* body);
  // Ends the emulator: its wait status, or -1 when SIGTERM did not stop it.
  int terminate();

  TempDir dir_;
  std::filesystem::path stateFile_;
  std::filesystem::path logFile_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace gantrix::e2e
