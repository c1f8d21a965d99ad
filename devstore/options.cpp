/*
 * Builds the Options in layers: the environment or the built-in defaults first, then argv from
 * left to right, so an argument beats the environment and the last of a repeated option wins. Bad
 * input leaves as an OptionsError, never as a half-filled result.
 */
#include "options.h"

#include <cstdlib>
#include <string_view>

namespace devstore {
namespace {

std::string envOr(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as not set.
  return value && *value ? std::string(value) : fallback;
}

int portOf(const std::string& text) {
  size_t used = 0;
  // The -1 matters for empty text: stoi throws, used and the size are both 0, and only the range
  // check rejects it. "80x" fails because stoi stops after 2 of 3 characters, and "70000" fails on
  // range.
  int port = -1;
  try {
    port = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || port < 0 || port > 65535)
    throw OptionsError("invalid port \"" + text + "\": want a number from 0 to 65535");
  return port;
}

// Splits "--name=value" so both spellings of an option with a value work.
struct Arg {
  std::string name;
  std::string value;
  bool hasValue = false;
};

Arg splitArg(std::string_view arg) {
  size_t eq = arg.find('=');
  if (arg.substr(0, 2) != "--" || eq == std::string_view::npos)
    return {std::string(arg), "", false};
  return {std::string(arg.substr(0, eq)), std::string(arg.substr(eq + 1)), true};
}

}  // namespace

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  options.accessToken = envOr("DEVSTORE_ACCESS_TOKEN", kDefaultAccessToken);
  options.secretKey = envOr("DEVSTORE_SECRET_KEY", kDefaultSecretKey);
  for (int i = 1; i < argc; ++i) {
    Arg arg = splitArg(argv[i]);
    // Without "=value" this takes the next argument and moves i past it, so call it at most once
    // per option. The next argument is taken whatever it looks like: "--port --quiet" fails as an
    // invalid port.
    auto value = [&]() -> std::string {
      if (arg.hasValue) return arg.value;
      if (i + 1 >= argc) throw OptionsError(arg.name + " needs a value");
      return argv[++i];
    };
    if (arg.name == "--port") {
      options.port = portOf(value());
    } else if (arg.name == "--access") {
      options.accessToken = value();
    } else if (arg.name == "--secret") {
      options.secretKey = value();
    } else if (arg.name == "--state") {
      options.stateFile = value();
    } else if (arg.name == "--quiet" && !arg.hasValue) {
      options.quiet = true;
    } else if ((arg.name == "--help" || arg.name == "-h") && !arg.hasValue) {
      // Parsing goes on after this, so a bad argument later in the line still throws.
      options.help = true;
    } else {
      throw OptionsError("unknown argument \"" + std::string(argv[i]) + "\"");
    }
  }
  // Checked after the loop because "--access=" can still empty a value that envOr had filled.
  if (options.accessToken.empty() || options.secretKey.empty())
    throw OptionsError("the access token and the secret key must not be empty");
  return options;
}

// The default token and secret are spelled out in this text, so change them together with the
// constants in options.h.
std::string usageText() {
  return "Usage: gantrix-devstore [options]\n"
         "\n"
         "A local emulator of the store's API and upload services, on 127.0.0.1 only.\n"
         "Prints \"listening on http://127.0.0.1:PORT\" once it accepts requests; the\n"
         "services live under http://127.0.0.1:PORT/api/v1.\n"
         "\n"
         "Options:\n"
         "  --port N         port to listen on; 0 picks a free one (default 0)\n"
         "  --access TOKEN   deploy key access token (DEVSTORE_ACCESS_TOKEN,\n"
         "                   default \"devstore-access\")\n"
         "  --secret KEY     deploy key secret (DEVSTORE_SECRET_KEY,\n"
         "                   default \"devstore-secret\")\n"
         "  --state FILE     JSON state loaded at start when it exists and written\n"
         "                   back after every change\n"
         "  --quiet          no request lines on standard error\n"
         "  -h, --help       this text\n";
}

}  // namespace devstore
