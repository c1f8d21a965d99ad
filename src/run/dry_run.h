// The end of a --dry-run: what the run would have done, said once, and the
// usual result object marked "dry_run": true.
#pragma once

#include <string>
#include <vector>

#include "net/client.h"
#include "run/context.h"
#include "text/json.h"

namespace gantrix {

// Writes "Would <what>\n" per step and the closing line to the progress
// stream; with --json, `result` gains "dry_run": true and is the run's object.
void finishDryRun(Context& context, const std::vector<std::string>& steps, Json result);

// Without --dry-run: false, at once. With it: confirms the deploy key and the
// service with one read, finishes the run as above with the one step and
// `result` (by default {"ok": true}), and gives true; the caller then returns
// before its write.
bool previewed(Context& context, net::Client& client, const std::string& step,
               Json result = {{"ok", true}});

}  // namespace gantrix
