// A streaming, strict reader of multipart/form-data bodies. Strict on
// purpose: the emulator exists to show a client's framing mistakes, so it
// accepts only what a correct writer produces (no preamble, CRLF line ends,
// no padding after boundaries, a closing boundary followed by one CRLF and
// nothing else) and names the first deviation it finds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devstore {

struct PartHeader {
  std::vector<std::string> lines;  // the header lines as sent, in order
  std::string name;                // from Content-Disposition
  std::optional<std::string> filename;
  std::optional<std::string> contentType;
};

class MultipartHandler {
 public:
  virtual ~MultipartHandler() = default;
  virtual void partBegin(const PartHeader& header) = 0;
  virtual void partData(std::string_view bytes) = 0;
  virtual void partEnd() = 0;
};

// The boundary parameter of a multipart/form-data Content-Type, checked
// against the syntax of RFC 2046; an error text when it is missing or bad.
struct BoundaryResult {
  std::string boundary;
  std::string error;
};
BoundaryResult boundaryOf(std::string_view contentType);

class MultipartReader {
 public:
  MultipartReader(std::string boundary, MultipartHandler& handler);

  // Takes the next bytes of the body; false once the body is known to be bad.
  bool feed(std::string_view bytes);
  // Call at the end of the body; false when it ended in the wrong place.
  bool finish();
  // The first framing error; empty while the body is fine.
  const std::string& error() const { return error_; }

 private:
  enum class State { Start, AfterBoundary, Headers, Content, AfterClose, Done, Failed };

  bool step();  // processes what it can of pending_; false when it needs more bytes
  bool readStart();
  bool readAfterBoundary();
  bool readHeaderLine();
  bool readContent();
  bool readAfterClose();
  bool endHeaders();
  bool fail(std::string message);

  std::string dashBoundary_;  // "--" boundary
  std::string delimiter_;     // CRLF "--" boundary
  MultipartHandler& handler_;
  State state_ = State::Start;
  std::string pending_;
  PartHeader header_;
  std::string error_;
};

// Parses a Content-Disposition value of a form-data part; an error text when
// it is not form-data or has no name.
std::string parseContentDisposition(std::string_view value, PartHeader& header);

}  // namespace devstore
