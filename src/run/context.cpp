/*
 * Builds the state of one run from its parsed command line and adapts handlers written against it
 * to the framework. JSON mode, fixed at construction, both rules out the live line and lets emit
 * write.
 */
#include "run/context.h"

#include <ostream>
#include <string_view>

#include "run/output.h"
#include "sys/console.h"

namespace gantrix {

// retryPause_ is computed from settings_, so settings_ must stay declared before it.
Context::Context(cli::Invocation& invocation)
    : invocation_(invocation),
      settings_(invocation.options),
      json_(invocation.options.has("json") && invocation.options.boolean("json")),
      retryPause_(net::scaledPause(settings_.retryScale())) {
  LiveStyle style = json_ ? LiveStyle::none : liveStyle(invocation_.out);
  if (style != LiveStyle::none)
    live_ = std::make_unique<LiveLine>(invocation_.out, style == LiveStyle::escapes);
}

void Context::emit(const Json& value) {
  if (json_) writeResult(invocation_.out, value);
}

cli::Handler handler(void (*run)(Context&)) {
  return [run](cli::Invocation& invocation) {
    // Lives only for this call; a handler must not keep references to it.
    Context context(invocation);
    run(context);
  };
}

void addDryRunFlag(cli::Command& command) {
  command.options.push_back({.name = "dry-run",
                             .type = cli::OptionType::Bool,
                             .help = "Check everything and say what would happen; change nothing",
                             .defaultValue = "false"});
}

}  // namespace gantrix
