// Command-line options of gantrix-devstore, with their environment fallbacks.
#pragma once

#include <stdexcept>
#include <string>

namespace devstore {

// The emulator's well-known development key: it only ever guards a loopback
// listener, so a fixed default keeps the quick start free of set-up steps.
inline constexpr const char* kDefaultAccessToken = "devstore-access";
inline constexpr const char* kDefaultSecretKey = "devstore-secret";

struct Options {
  int port = 0;  // 0: any free port
  std::string accessToken = kDefaultAccessToken;
  std::string secretKey = kDefaultSecretKey;
  std::string stateFile;  // empty: state lives in memory only
  bool quiet = false;
  bool help = false;
};

// A command line the emulator cannot run with; the text is for the user.
class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Options from argv, with DEVSTORE_ACCESS_TOKEN and DEVSTORE_SECRET_KEY taken
// when the options are not given. Throws OptionsError.
Options parseOptions(int argc, const char* const* argv);

std::string usageText();

}  // namespace devstore
