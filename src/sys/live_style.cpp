/*
 * Picks how a live line is drawn from facts the caller passes in, making no system calls itself.
 */
#include "sys/live_style.h"

namespace gantrix {

LiveStyle consoleStyle(std::optional<uint32_t> mode, const std::function<bool()>& enableEscapes) {
  if (!mode) return LiveStyle::none;
  // Tested first, so a console already handling escapes is not asked to change.
  if ((*mode & kConsoleVirtualTerminal) != 0) return LiveStyle::escapes;
  return enableEscapes() ? LiveStyle::escapes : LiveStyle::plain;
}

LiveStyle terminalStyle(bool terminal, const std::optional<std::string>& term) {
  if (!terminal) return LiveStyle::none;
  return !term || term->empty() || *term == "dumb" ? LiveStyle::plain : LiveStyle::escapes;
}

}  // namespace gantrix
