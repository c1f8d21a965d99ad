/*
 * Turns body bytes, fed in pieces of whatever size, into partBegin, partData and partEnd calls on
 * a handler. feed() appends to pending_ and runs step() until it gives false, and state_ picks the
 * reader for the bytes now at the front. A reader erases what it has consumed, so the next one
 * starts at index 0. The caller gets the boundary from boundaryOf(), feeds the body in order and
 * ends with finish(), which alone notices a body cut short. The first failure is final: later
 * calls give false and error_ keeps its text.
 */
#include "multipart.h"

#include <algorithm>
#include <cctype>

namespace devstore {
namespace {

// A line that grows past 8192 bytes with no line feed fails, and so does a part's 33rd header
// line.
constexpr size_t kMaxHeaderLine = 8 * 1024;
constexpr size_t kMaxHeaderLines = 32;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isTokenChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

using Parameters = std::vector<std::pair<std::string, std::string>>;

// A quoted string starting at text[0] == '"'; backslash escapes one byte.
std::optional<std::string> readQuoted(std::string_view& text) {
  std::string value;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      // Moves the caller's view past the closing quote, so parseParameters goes on at the next
      // ';'. Without a closing quote the view stays where it was.
      text.remove_prefix(i + 1);
      return value;
    }
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    value += text[i];
  }
  return std::nullopt;
}

// The "; name=value" parameters that follow a header value's first item.
std::optional<Parameters> parseParameters(std::string_view text) {
  Parameters parameters;
  for (text = trim(text); !text.empty(); text = trim(text)) {
    if (text.front() != ';') return std::nullopt;
    text = trim(text.substr(1));
    // Text up to the next '=' is taken as the name, so "; a; b=1" reads the name "a; b", which the
    // token check below rejects.
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name = lower(trim(text.substr(0, eq)));
    text = trim(text.substr(eq + 1));
    std::string value;
    if (!text.empty() && text.front() == '"') {
      auto quoted = readQuoted(text);
      if (!quoted) return std::nullopt;
      value = *quoted;
    } else {
      size_t end = std::min(text.find(';'), text.size());
      value = std::string(trim(text.substr(0, end)));
      text.remove_prefix(end);
    }
    if (name.empty() || !std::all_of(name.begin(), name.end(), isTokenChar)) return std::nullopt;
    parameters.emplace_back(std::move(name), std::move(value));
  }
  return parameters;
}

// The first of several parameters with the same name wins. parseParameters has lower-cased the
// names, so ask in lower case; the pointer is good only while the list lives.
const std::string* parameter(const Parameters& parameters, std::string_view name) {
  for (const auto& [key, value] : parameters)
    if (key == name) return &value;
  return nullptr;
}

bool isBoundaryChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("'()+_,-./:=? ").find(c) != std::string_view::npos;
}

}  // namespace

BoundaryResult boundaryOf(std::string_view contentType) {
  // Without a ';' this is the full length, so the later substr gives empty text and no parameters;
  // npos there would throw.
  size_t semicolon = std::min(contentType.find(';'), contentType.size());
  if (lower(trim(contentType.substr(0, semicolon))) != "multipart/form-data")
    return {"", "the content type is not multipart/form-data"};
  auto parameters = parseParameters(contentType.substr(semicolon));
  if (!parameters) return {"", "the content type's parameters are malformed"};
  const std::string* boundary = parameter(*parameters, "boundary");
  if (!boundary) return {"", "the content type has no boundary"};
  if (boundary->empty() || boundary->size() > 70 || boundary->back() == ' ' ||
      !std::all_of(boundary->begin(), boundary->end(), isBoundaryChar))
    return {"", "the boundary \"" + *boundary + "\" is not a valid multipart boundary"};
  return {*boundary, ""};
}

std::string parseContentDisposition(std::string_view value, PartHeader& header) {
  size_t semicolon = std::min(value.find(';'), value.size());
  if (lower(trim(value.substr(0, semicolon))) != "form-data")
    return "a part's Content-Disposition is not form-data";
  auto parameters = parseParameters(value.substr(semicolon));
  if (!parameters) return "a part's Content-Disposition parameters are malformed";
  const std::string* name = parameter(*parameters, "name");
  if (!name) return "a part's Content-Disposition has no name";
  // The header is changed only after the checks have passed. An absent filename leaves
  // header.filename as it was, which keeps it distinct from filename="".
  header.name = *name;
  if (const std::string* filename = parameter(*parameters, "filename")) header.filename = *filename;
  return "";
}

MultipartReader::MultipartReader(std::string boundary, MultipartHandler& handler)
    : dashBoundary_("--" + boundary), delimiter_("\r\n--" + boundary), handler_(handler) {}

bool MultipartReader::feed(std::string_view bytes) {
  if (state_ == State::Failed) return false;
  pending_.append(bytes);
  while (step()) {
  }
  return state_ != State::Failed;
}

bool MultipartReader::finish() {
  if (state_ == State::Failed) return false;
  if (state_ == State::Done) return true;
  if (state_ == State::AfterClose) return fail("the closing boundary is not followed by CRLF");
  return fail("the body ends before the closing boundary");
}

bool MultipartReader::step() {
  switch (state_) {
    case State::Start:
      return readStart();
    case State::AfterBoundary:
      return readAfterBoundary();
    case State::Headers:
      return readHeaderLine();
    case State::Content:
      return readContent();
    case State::AfterClose:
      return readAfterClose();
    case State::Done:
      return pending_.empty() ? false : fail("data follows the closing boundary");
    case State::Failed:
      return false;
  }
  return false;
}

bool MultipartReader::readStart() {
  size_t n = std::min(pending_.size(), dashBoundary_.size());
  // Compares only the bytes at hand: a wrong first byte fails at once, while a matching prefix
  // waits for the rest.
  if (pending_.compare(0, n, dashBoundary_, 0, n) != 0)
    return fail("the body does not begin with the boundary");
  if (n < dashBoundary_.size()) return false;
  pending_.erase(0, n);
  state_ = State::AfterBoundary;
  return true;
}

bool MultipartReader::readAfterBoundary() {
  if (pending_.size() < 2) return false;
  if (pending_.compare(0, 2, "\r\n") == 0) {
    // A fresh header for each part, so the name and line count of the part before do not carry
    // over.
    header_ = PartHeader{};
    state_ = State::Headers;
  } else if (pending_.compare(0, 2, "--") == 0) {
    state_ = State::AfterClose;
  } else {
    // Also reached when content holds a longer string that starts like the delimiter: with
    // boundary "abc", a content line "--abcd" ends the part and then fails here.
    return fail("a boundary is not followed by CRLF or \"--\"");
  }
  pending_.erase(0, 2);
  return true;
}

bool MultipartReader::readHeaderLine() {
  size_t newline = pending_.find('\n');
  if (newline == std::string::npos) {
    return pending_.size() > kMaxHeaderLine ? fail("a part header line is too long") : false;
  }
  if (newline == 0 || pending_[newline - 1] != '\r')
    return fail("a part header line does not end with CRLF");
  // A copy, because name and value below are views into the line and must outlive the erase of
  // pending_.
  std::string line = pending_.substr(0, newline - 1);
  pending_.erase(0, newline + 1);
  if (line.empty()) return endHeaders();
  if (header_.lines.size() == kMaxHeaderLines) return fail("a part has too many header lines");
  size_t colon = line.find(':');
  std::string_view name = std::string_view(line).substr(0, colon);
  if (colon == std::string::npos || name.empty() ||
      !std::all_of(name.begin(), name.end(), isTokenChar))
    return fail("a part header line is not \"Name: value\"");
  std::string_view value = trim(std::string_view(line).substr(colon + 1));
  std::string key = lower(name);
  header_.lines.push_back(line);
  if (key == "content-disposition") {
    if (!header_.name.empty()) return fail("a part has two Content-Disposition headers");
    std::string problem = parseContentDisposition(value, header_);
    if (!problem.empty()) return fail(problem);
  } else if (key == "content-type") {
    header_.contentType = std::string(value);
  }
  return true;
}

bool MultipartReader::endHeaders() {
  // Reached on the empty line that ends the headers. The handler gets a reference to header_,
  // which the next part overwrites, so it must copy what it needs later.
  if (header_.name.empty()) return fail("a part has no Content-Disposition header with a name");
  handler_.partBegin(header_);
  state_ = State::Content;
  return true;
}

bool MultipartReader::readContent() {
  size_t found = pending_.find(delimiter_);
  if (found != std::string::npos) {
    // An empty part gives partBegin and partEnd with no partData between them.
    if (found > 0) handler_.partData(std::string_view(pending_).substr(0, found));
    handler_.partEnd();
    pending_.erase(0, found + delimiter_.size());
    state_ = State::AfterBoundary;
    return true;
  }
  // Keep a tail that may be the start of a delimiter split across reads.
  size_t keep = delimiter_.size() - 1;
  // With boundary "abc" the delimiter has 7 bytes and keep is 6: of 10 pending bytes without a
  // match, 4 go out and 6 wait. The view points into pending_, so the handler must use the bytes
  // before it returns.
  if (pending_.size() > keep) {
    handler_.partData(std::string_view(pending_).substr(0, pending_.size() - keep));
    pending_.erase(0, pending_.size() - keep);
  }
  return false;
}

bool MultipartReader::readAfterClose() {
  // A lone CR may be the first half of the CRLF, so it waits; a different single byte fails at
  // once.
  if (pending_.size() < 2) {
    return pending_.empty() || pending_ == "\r"
               ? false
               : fail("the closing boundary is not followed by CRLF");
  }
  if (pending_.compare(0, 2, "\r\n") != 0)
    return fail("the closing boundary is not followed by CRLF");
  pending_.erase(0, 2);
  state_ = State::Done;
  return true;
}

// Gives false so that a reader can end with "return fail(...)". That also stops the loop in
// feed(), which then looks at state_ to tell a failure from a wait for more bytes.
bool MultipartReader::fail(std::string message) {
  state_ = State::Failed;
  error_ = std::move(message);
  pending_.clear();
  return false;
}

}  // namespace devstore
