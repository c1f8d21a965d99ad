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
  std::string_view namedVariable;
};

constexpr std::array<Binding, 4> kBindings = {{
    {"access", "KORVANE_ACCESS_TOKEN"},
    {"secret", "KORVANE_SECRET_KEY"},
    {"url", "KORVANE_API_URL"},
    {"upload", "KORVANE_UPLOAD_URL"},
}};

std::optional<std::string> environment(const std::string& name) {
  std::optional<std::string> value = environmentVariable(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::string automaticVariable(std::string_view key) {
  std::string name = "KORVANE_";
  for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

std::string Settings::get(std::string_view key) const {
  if (options_.changed(key)) return options_.text(key);
  if (auto value = environment(automaticVariable(key))) return *value;
  for (const Binding& binding : kBindings) {
    if (binding.key != key) continue;
    if (auto value = environment(std::string(binding.namedVariable))) return *value;
  }
  return options_.has(key) ? options_.text(key) : std::string();
}

double Settings::retryScale() const {
  std::optional<std::string> text = environment("GANTRIX_RETRY_SCALE");
  if (!text) return 1.0;
  char* end = nullptr;
  double scale = std::strtod(text->c_str(), &end);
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
