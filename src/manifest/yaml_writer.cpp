#include "manifest/yaml_writer.h"

#include "manifest/yaml_error.h"
#include "manifest/yaml_scalar.h"
#include "manifest/yaml_style.h"
#include "text/utf8.h"

namespace gantrix {
namespace {

constexpr int kIndent = 4;              // a nested level, and a literal block's content
constexpr int kDashWidth = 2;           // "- " before an item's content
constexpr size_t kMaxKeyLength = 1024;  // longer keys cannot stay implicit

bool isEmptyCollection(const YAMLValue& value) {
  return (value.kind == YAMLKind::Sequence && value.items.empty()) ||
         (value.kind == YAMLKind::Mapping && value.members.empty());
}

bool isBlockCollection(const YAMLValue& value) {
  return !value.isScalar() && !isEmptyCollection(value);
}

class Writer {
 public:
  explicit Writer(std::vector<int>* sourceLines) : lines_(sourceLines) {}

  std::string document(const YAMLValue& value) {
    if (value.kind == YAMLKind::Mapping && !value.members.empty()) {
      members(value, 0, false);
    } else if (value.kind == YAMLKind::Sequence && !value.items.empty()) {
      items(value, 0, false);
    } else {
      // A literal block needs a parent to indent against; a lone text does not have one.
      out_ += inlineScalar(value, /*allowLiteral=*/false);
      endLine(value.line);
    }
    // A member is not moved on return by itself; the move gives the buffer away, so a Writer
    // serves one document.
    return std::move(out_);
  }

 private:
  void endLine(int sourceLine) {
    out_ += '\n';
    // Entry i belongs to written line i + 1; a break added to out_ elsewhere would shift the
    // entries after it.
    if (lines_) lines_->push_back(sourceLine);
  }

  void indent(int column) { out_.append(static_cast<size_t>(column), ' '); }

  // A mapping's members, the keys at `column`; the first one continues the
  // current line when `continueLine` (after a list item's dash).
  void members(const YAMLValue& mapping, int column, bool continueLine) {
    for (const auto& [key, value] : mapping.members) {
      if (!continueLine) indent(column);
      // Only the first key shares the dash's line: a list item {a: 1, b: 2} at column 0 gives "-
      // a: 1" and then "  b: 2".
      continueLine = false;
      out_ += keyText(key);
      out_ += ':';
      afterKey(value, column, key.line);
    }
  }

  void items(const YAMLValue& sequence, int column, bool continueLine) {
    for (const YAMLValue& item : sequence.items) {
      if (!continueLine) indent(column);
      continueLine = false;
      out_ += "- ";
      afterDash(item, column);
    }
  }

  void afterKey(const YAMLValue& value, int keyColumn, int keyLine) {
    if (isBlockCollection(value)) {
      endLine(keyLine);
      if (value.kind == YAMLKind::Mapping)
        members(value, keyColumn + kIndent, false);
      else
        items(value, keyColumn + kIndent, false);
      return;
    }
    // Empty collections come here too and stay on the key's line, as in "key: []".
    out_ += ' ';
    scalarLine(value, keyColumn, keyLine != 0 ? keyLine : value.line);
  }

  void afterDash(const YAMLValue& item, int dashColumn) {
    if (item.kind == YAMLKind::Mapping && !item.members.empty())
      members(item, dashColumn + kDashWidth, true);
    else if (item.kind == YAMLKind::Sequence && !item.items.empty())
      items(item, dashColumn + kDashWidth, true);
    else
      scalarLine(item, dashColumn, item.line);
  }

  // The rest of a line that holds a scalar or an empty collection; a literal
  // block's content follows on lines 4 columns right of `ownerColumn`.
  void scalarLine(const YAMLValue& value, int ownerColumn, int line) {
    if (value.kind == YAMLKind::String && valueStyle(checked(value)) == ScalarStyle::Literal) {
      literal(value.text, ownerColumn + kIndent, line);
      return;
    }
    out_ += inlineScalar(value, false);
    endLine(line);
  }

  std::string inlineScalar(const YAMLValue& value, bool allowLiteral) {
    switch (value.kind) {
      case YAMLKind::Sequence:
        return "[]";
      case YAMLKind::Mapping:
        return "{}";
      case YAMLKind::String:
        break;
      default:
        return canonicalScalar(value.kind, value.text);
    }
    ScalarStyle style = valueStyle(checked(value));
    if (style == ScalarStyle::Literal && !allowLiteral) style = ScalarStyle::DoubleQuoted;
    return styled(value.text, style);
  }

  std::string keyText(const YAMLValue& key) {
    if (!key.isScalar()) throw yamlError(key.line, "a mapping key must be a scalar");
    std::string text = key.kind == YAMLKind::String ? styled(checked(key), keyStyle(key.text))
                                                    : canonicalScalar(key.kind, key.text);
    // Quotes and escapes count: a 1023-byte key put in quotes comes to 1025 and is refused.
    if (text.size() > kMaxKeyLength)
      throw yamlError(key.line, "a mapping key longer than 1024 characters cannot be written");
    return text;
  }

  static std::string styled(const std::string& text, ScalarStyle style) {
    switch (style) {
      case ScalarStyle::SingleQuoted:
        return singleQuoted(text);
      case ScalarStyle::DoubleQuoted:
        return doubleQuoted(text);
      default:
        return text;
    }
  }

  static const std::string& checked(const YAMLValue& value) {
    if (!utf8::valid(value.text)) throw yamlError(value.line, "text is not valid UTF-8");
    return value.text;
  }

  // |, with 4 when the first line starts with a space or is empty (the
  // reader would take its indentation from it), and - or + so that exactly
  // the text's final line breaks come back.
  void literal(const std::string& text, int contentColumn, int sourceLine) {
    // Splits off the final breaks: "a\n\nb\n\n" has size 6 and end 4, so finalBreaks is 2, the
    // header is |+ and the body is a, an empty line and b. valueStyle double-quotes a text of
    // nothing but breaks, so the body is not empty here.
    size_t end = text.find_last_not_of('\n') + 1;
    size_t finalBreaks = text.size() - end;
    out_ += '|';
    if (text[0] == ' ' || text[0] == '\n') out_ += std::to_string(kIndent);
    out_ += finalBreaks == 0 ? "-" : finalBreaks == 1 ? "" : "+";
    endLine(sourceLine);
    std::string_view body(text.data(), end);
    for (size_t start = 0; start <= body.size();) {
      size_t stop = body.find('\n', start);
      if (stop == std::string_view::npos) stop = body.size();
      // Empty lines get no indentation, which avoids trailing spaces and reads back the same.
      if (stop > start) {
        indent(contentColumn);
        out_.append(body.substr(start, stop - start));
      }
      endLine(sourceLine);
      start = stop + 1;
    }
    // The last body line has already written the first final break, so counting starts at 1.
    for (size_t i = 1; i < finalBreaks; ++i) endLine(sourceLine);
  }

  std::string out_;
  std::vector<int>* lines_;
};

// A scalar that is written as its own text and read back as the same kind:
// resolving the same text again gives the same kind. A null is read with no
// text, however it was written.
bool scalarAsItself(const YAMLValue& scalar, bool key) {
  if (scalar.kind == YAMLKind::Null) return scalar.text.empty();
  if (scalar.kind != YAMLKind::String)
    return canonicalScalar(scalar.kind, scalar.text) == scalar.text;
  if (!utf8::valid(scalar.text)) return false;
  return (key ? keyStyle(scalar.text) : valueStyle(scalar.text)) == ScalarStyle::Plain;
}

}  // namespace

bool writesAsItself(const YAMLValue& value) {
  switch (value.kind) {
    case YAMLKind::Sequence:
      for (const YAMLValue& item : value.items)
        if (!writesAsItself(item)) return false;
      return true;
    case YAMLKind::Mapping:
      for (const auto& [key, member] : value.members)
        if (!key.isScalar() || key.text.size() > kMaxKeyLength || !scalarAsItself(key, true) ||
            !writesAsItself(member))
          return false;
      return true;
    default:
      return scalarAsItself(value, false);
  }
}

std::string writeYAML(const YAMLValue& value, std::vector<int>* sourceLines) {
  if (sourceLines) sourceLines->clear();
  return Writer(sourceLines).document(value);
}

void mapLines(YAMLValue& value, const std::vector<int>& sourceLines) {
  if (value.line > 0 && static_cast<size_t>(value.line) <= sourceLines.size() &&
      sourceLines[value.line - 1] > 0)
    value.line = sourceLines[value.line - 1];
  for (YAMLValue& item : value.items) mapLines(item, sourceLines);
  for (auto& [key, member] : value.members) {
    mapLines(key, sourceLines);
    mapLines(member, sourceLines);
  }
}

}  // namespace gantrix
