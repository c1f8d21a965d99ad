// What a handler gets for its run: the parsed command line, the output mode
// and the streams. Everything the handler prints goes through here.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "net/retry.h"
#include "run/live_line.h"
#include "run/settings.h"
#include "text/json.h"

namespace gantrix {

class Context {
 public:
  explicit Context(cli::Invocation& invocation);

  const cli::OptionValues& options() const { return invocation_.options; }
  const std::vector<std::string>& args() const { return invocation_.args; }
  const cli::Command& command() const { return invocation_.command; }
  const Settings& settings() const { return settings_; }
  // The wait between retries of this run, scaled once by the settings.
  const net::Pause& retryPause() const { return retryPause_; }

  // --json: the result is one JSON object on stdout, everything else on stderr.
  bool json() const { return json_; }
  // --dry-run: everything local and the reads run; nothing on the service is
  // created, uploaded, changed or deleted.
  bool dryRun() const { return flag("dry-run"); }
  // --verbose: a line per HTTP exchange on stderr.
  bool verbose() const { return flag("verbose"); }

  std::istream& in() { return invocation_.in; }
  std::ostream& out() { return invocation_.out; }
  std::ostream& err() { return invocation_.err; }
  // Progress, retry and notice lines: stderr with --json, stdout without.
  std::ostream& progress() {
    if (live_) return live_->stream();
    return json_ ? invocation_.err : invocation_.out;
  }
  // The live line under the progress lines: only when they go to a terminal
  // without --json; null otherwise.
  LiveLine* liveLine() { return live_.get(); }

  // Writes the handler's result as the one JSON object of the run; silent
  // without --json.
  void emit(const Json& value);

 private:
  // A boolean option that the command may not declare at all.
  bool flag(std::string_view name) const {
    return invocation_.options.has(name) && invocation_.options.boolean(name);
  }

  cli::Invocation& invocation_;
  Settings settings_;
  bool json_;
  net::Pause retryPause_;
  std::unique_ptr<LiveLine> live_;
};

// Adapts a handler written against Context to the command-line framework.
cli::Handler handler(void (*run)(Context&));

// Gives the command --dry-run.
void addDryRunFlag(cli::Command& command);

}  // namespace gantrix
