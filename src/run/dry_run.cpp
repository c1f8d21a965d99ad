#include "run/dry_run.h"

#include <ostream>

namespace gantrix {

void finishDryRun(Context& context, const std::vector<std::string>& steps, Json result) {
  std::ostream& progress = context.progress();
  for (const std::string& step : steps) progress << "Would " << step << "\n";
  progress << "Dry run: nothing was created, uploaded, changed or deleted.\n" << std::flush;
  if (!context.json()) return;
  if (!result.is_object()) result = Json::object();
  result["dry_run"] = true;
  context.emit(result);
}

bool previewed(Context& context, net::Client& client, const std::string& step, Json result) {
  if (!context.dryRun()) return false;
  // The game's own record: any deploy key may read it, and it is small.
  client.getJSON("/tool/info");
  finishDryRun(context, {step}, std::move(result));
  return true;
}

}  // namespace gantrix
