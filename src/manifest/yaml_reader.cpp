#include "manifest/yaml_reader.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "manifest/yaml_block_reader.h"
#include "manifest/yaml_error.h"
#include "manifest/yaml_scalar.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

constexpr std::string_view kCoreTag = "tag:yaml.org,2002:";

// Aliases copy the value they name, so a few lines can name an exponential
// amount of data; this bounds what all aliases of one document may add. It
// is counted in the text our writer makes of the copies, since a manifest's
// asset is written out and read again: a flow collection written in block
// style costs its indentation on every line.
constexpr int64_t kAliasBudget = int64_t{4} << 20;

// What one document may decode to, in memory: every value made (those the
// text writes, the copies aliases make and the copy each anchor keeps for
// the aliases to come, so anchors nested in anchors cost their depth over
// again), counted as its node and its text. Bounded in proportion to the
// text, beyond a floor that no real manifest reaches: a manifest decodes to
// a few times its text, while a text of tiny values or nested anchors would
// take gigabytes.
constexpr int64_t kDecodedFloor = int64_t{16} << 20;
constexpr int64_t kDecodedPerTextByte = 32;

// The parser holds every token of a line until the line ends, some 150 bytes
// for a one-byte value, so one long line of a flow list takes what the
// decoded limit above would refuse before a single value arrives. A
// manifest's longest lines are texts, escaped, of some kilobytes.
constexpr size_t kMaxLineBytes = size_t{256} << 10;

// Real manifests nest a handful of levels. The limit keeps the indentation
// of a written value, and every walk over it, in proportion to its text.
constexpr size_t kMaxNesting = 64;

// The writer's step per level; a text's lines are indented too.
constexpr int64_t kIndentWidth = 4;
// A text may be written with escapes: at most 4 bytes for each byte of it.
constexpr int64_t kEscapeGrowth = 4;
constexpr int64_t kNodeCost = 32;

// The memory a value takes, as the decoded budget counts it.
int64_t footprintOf(const YAMLValue& value) {
  int64_t bytes = static_cast<int64_t>(sizeof(YAMLValue) + value.text.size());
  for (const YAMLValue& item : value.items) bytes += footprintOf(item);
  for (const auto& [key, member] : value.members) bytes += footprintOf(key) + footprintOf(member);
  return bytes;
}

int lineOf(const YAML::Mark& mark) {
  return mark.is_null() ? 0 : mark.line + 1;
}

// How much a copy of the value adds: an upper bound of what the writer makes
// of it at `depth`, and how many levels of collections it holds (0 for a
// scalar).
struct Extent {
  int64_t written = 0;
  size_t height = 0;
};

Extent extentOf(const YAMLValue& value, size_t depth) {
  auto lines = static_cast<int64_t>(std::count(value.text.begin(), value.text.end(), '\n')) + 1;
  Extent extent{kNodeCost + kEscapeGrowth * static_cast<int64_t>(value.text.size()) +
                    lines * kIndentWidth * static_cast<int64_t>(depth + 1),
                value.isScalar() ? size_t{0} : size_t{1}};
  auto add = [&](const YAMLValue& inner) {
    Extent part = extentOf(inner, depth + 1);
    extent.written += part.written;
    extent.height = std::max(extent.height, part.height + 1);
  };
  for (const YAMLValue& item : value.items) add(item);
  for (const auto& [key, member] : value.members) add(key), add(member);
  return extent;
}

YAMLValue taggedScalar(const std::string& tag, const std::string& text, int line) {
  YAMLValue value{.kind = YAMLKind::String, .text = text, .line = line};
  if (tag == "?") {
    value.kind = resolvePlain(text);
    return value;
  }
  if (!tag.starts_with(kCoreTag)) return value;  // "!" and local tags: a text
  std::string_view name = std::string_view(tag).substr(kCoreTag.size());
  static const std::map<std::string_view, YAMLKind, std::less<>> kTyped = {
      {"null", YAMLKind::Null},
      {"bool", YAMLKind::Bool},
      {"int", YAMLKind::Int},
      {"float", YAMLKind::Float}};
  auto typed = kTyped.find(name);
  if (typed == kTyped.end()) return value;
  YAMLKind resolved = resolvePlain(text);
  // An integer is also a valid float.
  bool matches =
      resolved == typed->second || (typed->second == YAMLKind::Float && resolved == YAMLKind::Int);
  if (!matches)
    throw yamlError(line, gantrix::quoted(text) + " is not a valid !!" + std::string(name));
  value.kind = typed->second;
  return value;
}

// Two keys are the same when they read as the same value: 1 and 0x1 are one key.
std::string keyIdentity(const YAMLValue& key) {
  if (key.kind == YAMLKind::String) return "s" + key.text;
  return "v" + canonicalScalar(key.kind, key.text);
}

class TreeBuilder : public YAML::EventHandler {
 public:
  TreeBuilder(std::string_view text, std::string_view source)
      : decoded_(std::max(kDecodedFloor, kDecodedPerTextByte * static_cast<int64_t>(text.size()))),
        where_(source.empty() ? std::string() : " in " + std::string(source)) {}

  YAMLValue take() { return std::move(root_); }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    spend(sizeof(YAMLValue), lineOf(mark));
    place(YAMLValue{.line = lineOf(mark)}, anchor);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    auto found = anchors_.find(anchor);
    if (found == anchors_.end()) throw yamlError(lineOf(mark), "alias to a value that contains it");
    Extent extent = extentOf(found->second, stack_.size());
    if (stack_.size() + extent.height > kMaxNesting) tooDeep(lineOf(mark));
    budget_ -= extent.written;
    if (budget_ < 0) throw yamlError(lineOf(mark), "aliases expand to too much data" + where_);
    spendCopy(footprintOf(found->second), lineOf(mark));
    YAMLValue copy = found->second;
    copy.line = lineOf(mark);
    place(std::move(copy), 0);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    spend(static_cast<int64_t>(sizeof(YAMLValue) + value.size()), lineOf(mark));
    place(taggedScalar(tag, value, lineOf(mark)), anchor);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(YAMLValue{.kind = YAMLKind::Sequence, .line = lineOf(mark)}, anchor);
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(YAMLValue{.kind = YAMLKind::Mapping, .line = lineOf(mark)}, anchor);
  }
  void OnMapEnd() override { close(); }

 private:
  struct Frame {
    YAMLValue value;
    YAML::anchor_t anchor = 0;
    bool haveKey = false;
    YAMLValue key;
    std::unordered_map<std::string, int> keyLines;  // identity -> line, for duplicates
  };
  [[noreturn]] void tooDeep(int line) const {
    throw yamlError(line, "collections nest more than " + std::to_string(kMaxNesting) +
                              " levels deep" + where_);
  }

  void open(YAMLValue value, YAML::anchor_t anchor) {
    if (stack_.size() >= kMaxNesting) tooDeep(value.line);
    spend(sizeof(YAMLValue), value.line);
    stack_.push_back({.value = std::move(value), .anchor = anchor});
  }

  void close() {
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    place(std::move(frame.value), frame.anchor);
  }

  void spend(int64_t bytes, int line) {
    decoded_ -= bytes;
    if (decoded_ < 0) throw yamlError(line, "the document decodes to too much data" + where_);
  }
  void spendCopy(int64_t bytes, int line) {
    decoded_ -= bytes;
    if (decoded_ < 0) throw yamlError(line, "anchors and aliases expand to too much data" + where_);
  }

  void place(YAMLValue value, YAML::anchor_t anchor) {
    if (anchor != 0) {
      spendCopy(footprintOf(value), value.line);
      anchors_[anchor] = value;
    }
    if (stack_.empty()) {
      root_ = std::move(value);
      return;
    }
    Frame& top = stack_.back();
    if (top.value.kind == YAMLKind::Sequence) {
      top.value.items.push_back(std::move(value));
    } else if (!top.haveKey) {
      checkKey(top, value);
      top.key = std::move(value);
      top.haveKey = true;
    } else {
      top.value.members.push_back({std::move(top.key), std::move(value)});
      top.haveKey = false;
    }
  }

  static void checkKey(Frame& frame, const YAMLValue& key) {
    if (!key.isScalar()) throw yamlError(key.line, "a mapping key must be a scalar");
    auto [seen, added] = frame.keyLines.emplace(keyIdentity(key), key.line);
    if (!added)
      throw yamlError(key.line, "key " + gantrix::quoted(key.text) +
                                    " is already defined at line " + std::to_string(seen->second));
  }

  std::vector<Frame> stack_;
  YAMLValue root_;
  std::map<YAML::anchor_t, YAMLValue> anchors_;
  int64_t budget_ = kAliasBudget;
  int64_t decoded_;    // what values may still take
  std::string where_;  // " in <source>" for the messages of the limits
};

// Refuses a line longer than kMaxLineBytes, naming it.
void checkLineLengths(std::string_view text, std::string_view source) {
  int line = 1;
  for (size_t start = 0; start < text.size(); ++line) {
    size_t end = std::min(text.find('\n', start), text.size());
    if (end - start > kMaxLineBytes)
      throw yamlError(line, "the line is longer than " +
                                sizeText(static_cast<int64_t>(kMaxLineBytes)) +
                                (source.empty() ? std::string() : " in " + std::string(source)));
    start = end + 1;
  }
}

}  // namespace

YAMLValue readYAML(std::string_view text, std::string_view source) {
  // Here too, so that both readers refuse the same texts.
  checkLineLengths(text, source);
  if (std::optional<YAMLValue> plain = readBlockYAML(text)) return std::move(*plain);
  return readYAMLByParser(text, source);
}

YAMLValue readYAMLByParser(std::string_view text, std::string_view source) {
  checkLineLengths(text, source);
  std::istringstream input{std::string(text)};
  TreeBuilder builder(text, source);
  try {
    YAML::Parser parser(input);
    parser.HandleNextDocument(builder);
  } catch (const YAML::Exception& error) {
    throw yamlError(lineOf(error.mark), error.msg);
  }
  return builder.take();
}

}  // namespace gantrix
