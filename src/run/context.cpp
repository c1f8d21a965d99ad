#include "run/context.h"

#include <ostream>

#include "run/output.h"

namespace gantrix {

Context::Context(cli::Invocation& invocation)
    : invocation_(invocation),
      settings_(invocation.options),
      json_(invocation.options.has("json") && invocation.options.boolean("json")) {}

void Context::emit(const Json& value) {
  if (json_) writeResult(invocation_.out, value);
}

cli::Handler handler(void (*run)(Context&)) {
  return [run](cli::Invocation& invocation) {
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
