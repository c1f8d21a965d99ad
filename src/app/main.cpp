// Builds the command tree, runs it, reports the one error and picks the exit code.
#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/root_command.h"
#include "cli/command.h"
#include "core/error.h"
#include "run/output.h"
#include "sys/console.h"
#include "sys/crash_dumps.h"
#include "sys/process_args.h"
#include "sys/temp_file.h"

namespace {

// The exit code depends on the error alone, so it is the same in both formats and even when the
// JSON object could not be printed.
int report(const gantrix::Error& error, bool json) {
  if (json) {
    try {
      gantrix::writeResult(std::cout, gantrix::errorObject(error));
    } catch (const std::exception&) {
      // Nowhere left to report to.
    }
  } else {
    std::cerr << "Error: " << gantrix::humanErrorText(error) << '\n' << std::flush;
  }
  return gantrix::exitCode(error);
}

}  // namespace

int main(int argc, char** argv) {
  // First, so that even the message below has the program's line ends.
  gantrix::prepareProcess();
  // Before any secret is read: a crash must not write one to disk.
  gantrix::disableCrashDumps();
  if (gantrix::startedOutsideConsole()) {
    std::cerr
        << "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n";
    std::this_thread::sleep_for(std::chrono::seconds(5));
    return 1;
  }
  gantrix::installInterruptCleanup();
  gantrix::useUTF8Console();

  cli::Command root = gantrix::commandTree();
  std::vector<std::string> args = gantrix::commandArguments(argc, argv);
  cli::Outcome outcome = cli::execute(root, args, {std::cin, std::cout, std::cerr});
  std::cout.flush();
  bool json = outcome.options.has("json") && outcome.options.boolean("json");
  int code = outcome.error ? report(gantrix::errorOf(outcome.error), json) : 0;
  // A closed pipe (| head -1) or a full disk took what the run wrote; say so
  // where it can still be read, and never end such a run as a success.
  if (!std::cout.flush()) {
    std::cerr << "Error: cannot write to standard output (closed or full)\n" << std::flush;
    if (code == 0) code = 1;
  }
  return code;
}
