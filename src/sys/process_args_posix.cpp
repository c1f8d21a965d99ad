/*
 * Copies the arguments from index 1, so argc must be at least 1.
 */
#include "sys/process_args.h"

namespace gantrix {

std::vector<std::string> commandArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace gantrix
