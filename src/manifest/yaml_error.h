// A YAML text that could not be read or a value that could not be written or
// typed. The line, when known, is the one the user should look at.
#pragma once

#include <stdexcept>
#include <string>

namespace gantrix {

class YAMLError : public std::runtime_error {
 public:
  // what() is "line N: message", or the message alone when the line is 0.
  YAMLError(int line, const std::string& message);

  int line() const { return line_; }

 private:
  int line_;
};

}  // namespace gantrix
