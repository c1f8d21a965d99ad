/*
 * Stores every option value as text, or as a list of items, and converts it when it is read. An
 * option must be declared before it is set or read: declare() puts in the default, set() checks
 * and normalises what the user typed, and the accessors parse the stored text again. User mistakes
 * become usage errors, while wrong use by the program's own code ends in std::logic_error through
 * misuse().
 */
#include "cli/command.h"

#include <climits>
#include <stdexcept>

#include "cli/options.h"
#include "cli/values.h"
#include "core/error.h"
#include "text/value_text.h"

namespace cli {
namespace {

std::string zeroText(OptionType type) {
  switch (type) {
    case OptionType::Bool:
      return "false";
    case OptionType::Int:
    case OptionType::Int64:
      return "0";
    default:
      return "";
  }
}

// The value in the form the accessors read back; throws std::invalid_argument
// with the reason when the text does not fit the type.
std::string canonicalValue(OptionType type, const std::string& text) {
  switch (type) {
    case OptionType::Bool:
      // Whatever spelling parseBoolean accepts is stored as one of two words, so text() reads the
      // same for all of them.
      return parseBoolean(text) ? "true" : "false";
    case OptionType::Int:
      // The limits come from the option's type: where int has 32 bits, 2147483648 is refused here
      // but fits an Int64 option.
      return std::to_string(parseInteger(text, INT_MIN, INT_MAX));
    case OptionType::Int64:
      return std::to_string(parseInteger(text, INT64_MIN, INT64_MAX));
    default:
      return text;
  }
}

// Because it never returns, the accessors can end in a catch block that calls it without returning
// a value.
[[noreturn]] void misuse(std::string_view name, std::string_view what) {
  throw std::logic_error("option --" + std::string(name) + " " + std::string(what));
}

void requireType(const Option& option, bool fits, std::string_view accessor) {
  if (!fits) misuse(option.name, "cannot be read with " + std::string(accessor) + "()");
}

}  // namespace

void OptionValues::declare(const Option& option) {
  Value value{.option = option};
  if (option.type == OptionType::TextList) {
    // A list default becomes a single item and is not split: "a,b" gives one item, "a,b".
    if (!option.defaultValue.empty()) value.items.push_back(option.defaultValue);
  } else {
    value.text = option.defaultValue.empty() ? zeroText(option.type) : option.defaultValue;
  }
  // Declaring a name again replaces its value and resets `changed`.
  values_.insert_or_assign(option.name, std::move(value));
}

void OptionValues::set(std::string_view name, std::string text) {
  auto it = values_.find(name);
  // The name comes from the command line here, so an unknown one is a usage error, unlike in
  // find().
  if (it == values_.end()) throw gantrix::usageError("unknown flag: --" + std::string(name));
  Value& value = it->second;
  if (value.option.type == OptionType::TextList) {
    // The first use replaces the default; later uses append.
    if (!value.changed) value.items.clear();
    value.items.push_back(std::move(text));
  } else {
    try {
      value.text = canonicalValue(value.option.type, text);
    } catch (const std::invalid_argument& reason) {
      throw gantrix::usageError("invalid argument " + gantrix::quoted(text) + " for " +
                                gantrix::quoted(displayName(value.option)) +
                                " flag: " + reason.what());
    }
  }
  // Reached only once the value is stored: a refused value leaves both the old text and the flag
  // as they were. The list branch relies on the flag still being unset on first use, so default
  // "a" followed by "b" and "c" gives "b", "c".
  value.changed = true;
}

const OptionValues::Value& OptionValues::find(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) misuse(name, "is not declared");
  return it->second;
}

std::string OptionValues::text(std::string_view name) const {
  const Value& value = find(name);
  // Any type but a list can be read as text, numbers and booleans included.
  requireType(value.option, value.option.type != OptionType::TextList, "text");
  return value.text;
}

// Defaults are not checked when declared, so a bad one surfaces on first read.
bool OptionValues::boolean(std::string_view name) const {
  const Value& value = find(name);
  requireType(value.option, value.option.type == OptionType::Bool, "boolean");
  try {
    return parseBoolean(value.text);
  } catch (const std::invalid_argument& reason) {
    misuse(name, std::string("has a bad default: ") + reason.what());
  }
}

int OptionValues::integer(std::string_view name) const {
  const Value& value = find(name);
  requireType(value.option, value.option.type == OptionType::Int, "integer");
  try {
    return static_cast<int>(parseInteger(value.text, INT_MIN, INT_MAX));
  } catch (const std::invalid_argument& reason) {
    misuse(name, std::string("has a bad default: ") + reason.what());
  }
}

int64_t OptionValues::int64(std::string_view name) const {
  const Value& value = find(name);
  // A plain Int is accepted too, since its range fits in 64 bits; integer() does not accept an
  // Int64 in return.
  requireType(value.option,
              value.option.type == OptionType::Int || value.option.type == OptionType::Int64,
              "int64");
  try {
    return parseInteger(value.text, INT64_MIN, INT64_MAX);
  } catch (const std::invalid_argument& reason) {
    misuse(name, std::string("has a bad default: ") + reason.what());
  }
}

std::vector<std::string> OptionValues::list(std::string_view name) const {
  const Value& value = find(name);
  requireType(value.option, value.option.type == OptionType::TextList, "list");
  return value.items;
}

bool OptionValues::changed(std::string_view name) const {
  // True even if the user typed the default value again; an undeclared name throws.
  return find(name).changed;
}

bool OptionValues::has(std::string_view name) const {
  // Answers false for an undeclared name instead of throwing, so it can be asked before the other
  // readers.
  return values_.contains(name);
}

}  // namespace cli
