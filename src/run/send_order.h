// The one order of a run that sends something to the store. Everything that
// can be checked locally is checked before the first request; a read may go
// out early only when the next local step is expensive (packing gigabytes),
// so a wrong key or a dead service shows before that work, not after it.
#pragma once

#include <functional>

namespace gantrix {

struct SendSteps {
  // The manifest as the options changed it, the files (existence, kind,
  // entry names), symbol files and their headers, images: no request.
  std::function<void()> checkLocally;
  // The fail-fast read, sent just before `prepare` and never without it.
  std::function<void()> readFirst;
  // The expensive local step (packing), when the run has one; empty otherwise.
  std::function<void()> prepare;
  // The documented requests.
  std::function<void()> send;
  // In place of `send` with --dry-run: the reads it needs and the report.
  std::function<void()> preview;
};

// checkLocally; then, when there is a prepare step, readFirst and prepare;
// then send, or preview in a dry run.
void runInOrder(const SendSteps& steps, bool dryRun);

}  // namespace gantrix
