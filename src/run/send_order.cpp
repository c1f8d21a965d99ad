/*
 * Runs the steps of a send in fixed order; a step that throws stops the rest.
 */
#include "run/send_order.h"

namespace gantrix {

void runInOrder(const SendSteps& steps, bool dryRun) {
  steps.checkLocally();
  if (steps.prepare) {
    if (steps.readFirst) steps.readFirst();
    steps.prepare();
  }
  if (dryRun)
    steps.preview();
  else
    steps.send();
}

}  // namespace gantrix
