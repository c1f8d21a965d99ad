// The settings that locate, authenticate and trust the service. Each is read
// from the option given on the command line, else the automatic environment
// variable (KORVANE_ + the key in upper case, "-" as "_"), else the named
// ones, else the option's default. A variable set to the empty string counts
// as not set.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "cli/command.h"

namespace gantrix {

inline constexpr std::string_view kDefaultAPIURL = "https://api.korvane.games/api/v1";
inline constexpr std::string_view kDefaultUploadURL = "https://upload.korvane.games/api/v1";

class Settings {
 public:
  explicit Settings(const cli::OptionValues& options) : options_(options) {}

  // One of "access", "secret", "url", "upload", "ca-file".
  std::string get(std::string_view key) const;

  // GANTRIX_RETRY_SCALE, a test knob: the factor on every pause between
  // retries; 1 unless the variable holds a non-negative number.
  double retryScale() const;

  // GANTRIX_STALL_SECONDS, a test knob: how long a transfer may stay below
  // 1 KB/s before it fails; 60 unless the variable holds a whole number from 1.
  std::chrono::seconds stallTime() const;

 private:
  const cli::OptionValues& options_;
};

}  // namespace gantrix
