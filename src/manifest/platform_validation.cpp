/*
 * Brings os, arch and channel to one spelling and checks them against the supported lists and the
 * channel pattern. Two callers' needs share that first step: a platform must be complete, while a
 * filter may leave fields empty. Both return the normalised values, which are the ones to use from
 * then on.
 */
#include "manifest/platform_validation.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "core/error.h"
#include "store/patterns.h"
#include "store/platforms.h"
#include "text/ascii_case.h"
#include "text/trim.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

std::string normalized(std::string_view text) {
  return lowerASCII(trimSpace(text));
}

// Expects trimmed lowercase text. An unknown name comes back unchanged, so the caller's list check
// rejects it and can show it.
std::string osAlias(std::string os) {
  if (os == "mac" || os == "osx" || os == "darwin") return "macos";
  if (os == "win" || os == "win32" || os == "win64") return "windows";
  return os;
}

std::string archAlias(std::string arch) {
  if (arch == "x64" || arch == "amd64") return "x86_64";
  if (arch == "aarch64") return "arm64";
  return arch;
}

template <class List>
bool contains(const List& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

PlatformSpec normalizePlatform(std::string_view os, std::string_view arch,
                               std::string_view channel) {
  // For example " Win64 ", "AMD64" and "Beta" give windows, x86_64 and beta; empty texts stay
  // empty.
  return {.os = osAlias(normalized(os)),
          .arch = archAlias(normalized(arch)),
          .channel = normalized(channel)};
}

PlatformSpec validatePlatform(std::string_view os, std::string_view arch,
                              std::string_view channel) {
  PlatformSpec platform = normalizePlatform(os, arch, channel);
  // Neither os nor arch gets a default here; an empty one goes to the list check as it is.
  if (!contains(supportedOS, platform.os))
    throw usageError(fmt::format("os {} is not supported; use one of {}",
                                 gantrix::quoted(platform.os), osChoices));
  if (!contains(supportedArch, platform.arch))
    throw usageError(fmt::format("arch {} is not supported; use one of {}",
                                 gantrix::quoted(platform.arch), archChoices));
  // Filled in before the pattern check, so the returned channel is never empty.
  if (platform.channel.empty()) platform.channel = "stable";
  if (!matchesWhole(channelPattern(), platform.channel))
    throw usageError(fmt::format("channel {} is invalid; it must be {}",
                                 gantrix::quoted(platform.channel), channelRule));
  return platform;
}

PlatformSpec validateFilter(std::string_view os, std::string_view arch, std::string_view channel) {
  PlatformSpec filter = normalizePlatform(os, arch, channel);
  // An empty field skips its check and stays empty in the result; in particular, an empty channel
  // does not become stable as it does in validatePlatform.
  if (!filter.os.empty() && !contains(supportedOS, filter.os))
    throw usageError(fmt::format("os must be one of {}", osChoices));
  if (!filter.arch.empty() && !contains(supportedArch, filter.arch))
    throw usageError(fmt::format("arch must be one of {}", archChoices));
  if (!filter.channel.empty() && !matchesWhole(channelPattern(), filter.channel))
    throw usageError(fmt::format("channel must be {}", channelRule));
  return filter;
}

}  // namespace gantrix
