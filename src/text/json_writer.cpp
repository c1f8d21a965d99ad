// The JSON text the program writes. Our own writer rather than the library's
// dump: the escapes (HTML-safe, U+2028/U+2029, U+FFFD for bad bytes) and the
// number forms are part of what users and scripts read, byte for byte.
#include <cmath>
#include <ostream>
#include <string>

#include "core/error.h"
#include "text/float_text.h"
#include "text/hex_escape.h"
#include "text/json.h"
#include "text/json_stream.h"
#include "text/utf8.h"

namespace gantrix {
namespace {

// The ASCII byte's escape, or nothing when it is written as it is.
const char* asciiEscape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return nullptr;
  }
}

bool needsUnicodeEscape(unsigned char c) {
  return c < 0x20 || c == '<' || c == '>' || c == '&';
}

void writeString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (const char* escape = asciiEscape(text[pos]))
        out += escape;
      else if (needsUnicodeEscape(byte))
        appendHexEscape(out, "\\u", byte, 4);
      else
        out += text[pos];
      ++pos;
      continue;
    }
    utf8::Rune rune = utf8::decode(text, pos);
    if (!rune.valid) out += "\\ufffd";
    // Line and paragraph separators end a line in JavaScript source.
    else if (rune.value == 0x2028 || rune.value == 0x2029)
      appendHexEscape(out, "\\u", rune.value, 4);
    else
      out.append(text, pos, rune.width);
    pos += rune.width;
  }
  out += '"';
}

constexpr const char* kUnsupportedBinary = "json: unsupported value: binary data";

void requireFinite(double value) {
  if (!std::isfinite(value)) {
    throw plainError(std::string("json: unsupported value: ") + (std::isnan(value) ? "NaN"
                                                                 : value > 0       ? "+Inf"
                                                                                   : "-Inf"));
  }
}

void writeFloat(std::string& out, double value) {
  requireFinite(value);
  double magnitude = std::fabs(value);
  if (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) {
    out += floattext::fixed(value);
    return;
  }
  std::string text = floattext::exponent(value);
  // Two exponent digits are the C convention; one is enough here: 1e-7.
  size_t n = text.size();
  if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') {
    text.erase(n - 2, 1);
  }
  out += text;
}

// Writes into `out_`; with a stream, hands the text on in pieces of about
// kFlushBytes, so a large or deeply indented value never stands in memory whole.
class Writer {
 public:
  Writer(std::string& out, int indent, std::ostream* stream = nullptr)
      : out_(out), indent_(indent), stream_(stream) {}

  void value(const Json& v, int depth) {
    switch (v.type()) {
      case Json::value_t::null:
        out_ += "null";
        break;
      case Json::value_t::boolean:
        out_ += v.get<bool>() ? "true" : "false";
        break;
      case Json::value_t::number_integer:
        out_ += std::to_string(v.get<int64_t>());
        break;
      case Json::value_t::number_unsigned:
        out_ += std::to_string(v.get<uint64_t>());
        break;
      case Json::value_t::number_float:
        writeFloat(out_, v.get<double>());
        break;
      case Json::value_t::string:
        writeString(out_, v.get_ref<const std::string&>());
        break;
      case Json::value_t::array:
        array(v, depth);
        break;
      case Json::value_t::object:
        object(v, depth);
        break;
      default:
        throw plainError(kUnsupportedBinary);
    }
    flushWhenFull();
  }

  void flush() {
    if (stream_ == nullptr) return;
    stream_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
  }

 private:
  static constexpr size_t kFlushBytes = 64 * 1024;

  void flushWhenFull() {
    if (out_.size() >= kFlushBytes) flush();
  }

  void array(const Json& v, int depth) {
    if (v.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const Json& element : v) {
      separate(first, depth + 1);
      value(element, depth + 1);
    }
    newline(depth);
    out_ += ']';
  }

  void object(const Json& v, int depth) {
    if (v.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      separate(first, depth + 1);
      writeString(out_, it.key());
      out_ += indent_ < 0 ? ":" : ": ";
      value(it.value(), depth + 1);
    }
    newline(depth);
    out_ += '}';
  }

  void separate(bool& first, int depth) {
    if (!first) out_ += ',';
    first = false;
    newline(depth);
  }

  void newline(int depth) {
    if (indent_ < 0) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(indent_) * depth, ' ');
    flushWhenFull();
  }

  std::string& out_;
  int indent_;
  std::ostream* stream_;
};

// What JSON cannot carry is refused before a stream gets any of the text, so
// a failed write leaves no half-written value behind it.
void requireWritable(const Json& v) {
  switch (v.type()) {
    case Json::value_t::number_float:
      requireFinite(v.get<double>());
      break;
    case Json::value_t::binary:
      throw plainError(kUnsupportedBinary);
    case Json::value_t::array:
    case Json::value_t::object:
      for (const Json& element : v) requireWritable(element);
      break;
    default:
      break;
  }
}

}  // namespace

std::string writeJSON(const Json& value, int indent) {
  std::string out;
  Writer(out, indent).value(value, 0);
  return out;
}

void writeJSON(std::ostream& stream, const Json& value, int indent) {
  requireWritable(value);
  std::string buffer;
  Writer writer(buffer, indent, &stream);
  writer.value(value, 0);
  writer.flush();
}

}  // namespace gantrix
