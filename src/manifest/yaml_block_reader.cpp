#include "manifest/yaml_block_reader.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "manifest/yaml_scalar.h"

namespace gantrix {
namespace {

// The full reader's own limit; deeper texts get its message.
constexpr size_t kMaxDepth = 64;

struct Line {
  int number = 0;  // 1-based
  size_t indent = 0;
  std::string_view content;  // from the first non-space, trailing spaces removed
};

struct Decline {};

// Characters that can give a plain scalar another meaning (or none) in some
// position; a scalar holding one is left to the full reader.
bool special(char c) {
  switch (c) {
    case ',':
    case '[':
    case ']':
    case '{':
    case '}':
    case '#':
    case '&':
    case '*':
    case '!':
    case '|':
    case '>':
    case '\'':
    case '"':
    case '%':
    case '@':
    case '`':
    case '?':
      return true;
    default:
      return false;
  }
}

std::string_view withoutTrailingSpaces(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A plain one-line scalar that means the same in any block position.
std::string_view plainScalar(std::string_view text) {
  text.remove_prefix(std::min(text.size(), text.find_first_not_of(' ')));
  text = withoutTrailingSpaces(text);
  if (text.empty()) throw Decline{};
  if (text[0] == ':' || (text[0] == '-' && (text.size() == 1 || text[1] == ' '))) throw Decline{};
  for (size_t i = 0; i < text.size(); ++i) {
    if (special(text[i])) throw Decline{};
    if (text[i] == ':' && (i + 1 == text.size() || text[i + 1] == ' ')) throw Decline{};
  }
  return text;
}

// A value's text before a comment (" #" starts one).
std::string_view beforeComment(std::string_view text) {
  size_t hash = text.find(" #");
  return hash == std::string_view::npos ? text : text.substr(0, hash);
}

// "key: value" or "key:": the key's end, or npos when the line is no key.
size_t keyEnd(std::string_view content) {
  for (size_t i = 0; i < content.size(); ++i)
    if (content[i] == ':' && (i + 1 == content.size() || content[i + 1] == ' ')) return i;
  return std::string_view::npos;
}

bool isEntry(std::string_view content) {
  return content[0] == '-' && (content.size() == 1 || content[1] == ' ');
}

class BlockReader {
 public:
  explicit BlockReader(std::vector<Line> lines) : lines_(std::move(lines)) {}

  YAMLValue document() {
    if (lines_.empty()) throw Decline{};
    YAMLValue root = node(lines_[0].indent, 0);
    if (at_ != lines_.size()) throw Decline{};
    return root;
  }

 private:
  YAMLValue node(size_t indent, size_t depth) {
    if (depth >= kMaxDepth) throw Decline{};
    return isEntry(lines_[at_].content) ? sequence(indent, depth) : mapping(indent, depth);
  }

  static YAMLValue scalar(std::string_view text, int line) {
    std::string_view plain = plainScalar(beforeComment(text));
    YAMLKind kind = resolvePlain(plain);
    // yaml-cpp reports ~ and null as nulls without their text.
    return {.kind = kind, .text = kind == YAMLKind::Null ? "" : std::string(plain), .line = line};
  }

  // After a one-line value, nothing deeper may follow (a continued scalar).
  void endOfValue(size_t indent) const {
    if (at_ < lines_.size() && lines_[at_].indent > indent) throw Decline{};
  }

  YAMLValue mapping(size_t indent, size_t depth) {
    YAMLValue map{.kind = YAMLKind::Mapping, .line = lines_[at_].number};
    std::unordered_set<std::string> keys;
    while (at_ < lines_.size() && lines_[at_].indent == indent && !isEntry(lines_[at_].content)) {
      const Line line = lines_[at_++];
      size_t end = keyEnd(line.content);
      if (end == std::string_view::npos) throw Decline{};
      YAMLValue key = scalar(line.content.substr(0, end), line.number);
      // Duplicates are the full reader's to report.
      if (key.kind != YAMLKind::String || !keys.insert(key.text).second) throw Decline{};
      std::string_view rest = line.content.substr(end + 1);
      YAMLValue value;
      if (!withoutTrailingSpaces(beforeComment(rest)).empty()) {
        value = scalar(rest, line.number);
        endOfValue(indent);
      } else if (rest.find(" #") != std::string_view::npos || at_ == lines_.size()) {
        throw Decline{};  // an empty value, or one after a comment
      } else if (lines_[at_].indent > indent ||
                 (lines_[at_].indent == indent && isEntry(lines_[at_].content))) {
        value = node(lines_[at_].indent, depth + 1);
      } else {
        throw Decline{};  // an empty value
      }
      map.members.push_back({std::move(key), std::move(value)});
    }
    if (at_ < lines_.size() && lines_[at_].indent >= indent) throw Decline{};
    return map;
  }

  YAMLValue sequence(size_t indent, size_t depth) {
    YAMLValue list{.kind = YAMLKind::Sequence, .line = lines_[at_].number};
    while (at_ < lines_.size() && lines_[at_].indent == indent && isEntry(lines_[at_].content)) {
      Line& line = lines_[at_];
      if (line.content.size() < 3) throw Decline{};  // "-" alone: the item is below
      std::string_view rest = line.content.substr(2);
      size_t spaces = rest.find_first_not_of(' ');
      rest.remove_prefix(spaces);
      if (isEntry(rest) || rest[0] == '#') throw Decline{};
      if (keyEnd(rest) != std::string_view::npos) {
        // A mapping that starts on the entry's line, at its first key.
        line.indent = indent + 2 + spaces;
        line.content = rest;
        list.items.push_back(mapping(line.indent, depth + 1));
      } else {
        ++at_;
        list.items.push_back(scalar(rest, line.number));
        endOfValue(indent);
      }
    }
    if (at_ < lines_.size() && lines_[at_].indent > indent) throw Decline{};
    return list;
  }

  std::vector<Line> lines_;
  size_t at_ = 0;
};

// The lines that hold something, or a decline for characters this reader
// leaves alone.
std::vector<Line> significantLines(std::string_view text) {
  std::vector<Line> lines;
  int number = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    for (char c : line)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
        throw Decline{};
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos || line[indent] == '#') continue;
    std::string_view content = withoutTrailingSpaces(line.substr(indent));
    if (content.starts_with("---") || content.starts_with("...") || content[0] == '%')
      throw Decline{};
    lines.push_back({number, indent, content});
  }
  return lines;
}

}  // namespace

std::optional<YAMLValue> readBlockYAML(std::string_view text) {
  try {
    return BlockReader(significantLines(text)).document();
  } catch (const Decline&) {
    return std::nullopt;
  }
}

}  // namespace gantrix
