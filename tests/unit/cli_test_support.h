// Running a command tree in memory for the command-line framework's tests.
#pragma once

#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace cli::test {

// What one run of a command line left behind.
struct Run {
  Outcome outcome{};
  std::string out{};
  std::string err{};

  // The error's message, or "" when the run succeeded.
  std::string error() const {
    if (!outcome.error) return "";
    try {
      std::rethrow_exception(outcome.error);
    } catch (const std::exception& failure) {
      return failure.what();
    } catch (...) {
      return "(not a std::exception)";
    }
  }
};

inline Run runLine(Command& root, const std::vector<std::string>& args,
                   const std::function<void()>& initialize = {}) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Run run{.outcome = execute(root, args, {in, out, err}, initialize)};
  run.out = out.str();
  run.err = err.str();
  return run;
}

inline std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace cli::test
