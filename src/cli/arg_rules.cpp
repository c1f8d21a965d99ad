/*
 * Makes the argument rules that commands carry: each factory returns a closure that looks at the
 * positional arguments and throws a usage error when they do not fit. Bounds are captured by
 * value, so a rule outlives the call that made it and can be stored in a Command.
 */
#include "cli/command.h"

#include <string>

#include "core/error.h"
#include "text/value_text.h"

namespace cli {
namespace {

// Signed, so that a rule built with a negative bound compares sensibly.
long long received(const std::vector<std::string>& args) {
  return static_cast<long long>(args.size());
}

}  // namespace

// A command without arguments reads a stray word as a mistyped subcommand.
ArgRule noArgs() {
  return [](const Command& command, const std::vector<std::string>& args) {
    // Only the first stray word is reported: "builds list foo bar" complains about "foo" for
    // "gantrix builds list".
    if (args.empty()) return;
    throw gantrix::usageError("unknown command " + gantrix::quoted(args.front()) + " for " +
                              gantrix::quoted(command.path()));
  };
}

ArgRule exactArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) {
    if (received(args) == n) return;
    throw gantrix::usageError("accepts " + std::to_string(n) + " arg(s), received " +
                              std::to_string(received(args)));
  };
}

ArgRule rangeArgs(int min, int max) {
  return [min, max](const Command&, const std::vector<std::string>& args) {
    // Both ends are included: rangeArgs(1, 2) accepts one or two arguments and refuses none or
    // three.
    if (received(args) >= min && received(args) <= max) return;
    throw gantrix::usageError("accepts between " + std::to_string(min) + " and " +
                              std::to_string(max) + " arg(s), received " +
                              std::to_string(received(args)));
  };
}

ArgRule minimumArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) {
    if (received(args) >= n) return;
    throw gantrix::usageError("requires at least " + std::to_string(n) + " arg(s), only received " +
                              std::to_string(received(args)));
  };
}

ArgRule arbitraryArgs() {
  return [](const Command&, const std::vector<std::string>&) {};
}

}  // namespace cli
