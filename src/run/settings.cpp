#include "run/settings.h"

#include <array>
#include <cctype>
#include <cmath>
#include <optional>

#include "sys/environment.h"

namespace gantrix {
namespace {

struct Binding {
  std::string_view key;
  // Looked at in this order after the automatic variable.
  std::array<std::string_view, 2> namedVariables;
};

// The CA file also honours the variables most TLS clients read, so a machine
// set up for them (a TLS-inspecting proxy's root, say) needs nothing more.
constexpr std::array<Binding, 5> kBindings = {{
    {"access", {"KORVANE_ACCESS_TOKEN"}},
    {"secret", {"KORVANE_SECRET_KEY"}},
    {"url", {"KORVANE_API_URL"}},
    {"upload", {"KORVANE_UPLOAD_URL"}},
    {"ca-file", {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}},
}};

std::optional<std::string> environment(const std::string& name) {
  std::optional<std::string> value = environmentVariable(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::string automaticVariable(std::string_view key) {
  std::string name = "KORVANE_";
  // A key's "-" cannot stand in a variable's name: "ca-file" is KORVANE_CA_FILE.
  for (char c : key)
    name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

std::string Settings::get(std::string_view key) const {
  if (options_.changed(key)) return options_.text(key);
  if (auto value = environment(automaticVariable(key))) return *value;
  for (const Binding& binding : kBindings) {
    if (binding.key != key) continue;
    for (std::string_view named : binding.namedVariables) {
      if (named.empty()) continue;
      if (auto value = environment(std::string(named))) return *value;
    }
  }
  return options_.has(key) ? options_.text(key) : std::string();
}

double Settings::retryScale() const {
  std::optional<std::string> text = environment("GANTRIX_RETRY_SCALE");
  if (!text) return 1.0;
  char* end = nullptr;
  double scale = std::strtod(text->c_str(), &end);
  // strtod stops at the first character it cannot use and accepts "inf" and "nan", so "2x", "nan"
  // and "-1" all give 1, while "0" is kept.
  if (end == text->c_str() || *end != '\0' || !std::isfinite(scale) || scale < 0) return 1.0;
  return scale;
}

std::chrono::seconds Settings::stallTime() const {
  constexpr std::chrono::seconds kDefault{60};
  std::optional<std::string> text = environment("GANTRIX_STALL_SECONDS");
  if (!text) return kDefault;
  char* end = nullptr;
  long seconds = std::strtol(text->c_str(), &end, 10);
  if (end == text->c_str() || *end != '\0' || seconds < 1) return kDefault;
  return std::chrono::seconds(seconds);
}

}  // namespace gantrix
