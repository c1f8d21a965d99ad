// A request body held in memory: encoded JSON, a URL-encoded form.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "net/client.h"

namespace gantrix::net {

// Holds its own copy of the data and hands it out in pieces from position_. Each read is capped at
// what is left, so position_ cannot pass the end: 10 bytes read with capacity 4 give 4, 4, 2 and
// then 0.
class StringBody : public BodySource {
 public:
  explicit StringBody(std::string data) : data_(std::move(data)) {}

  int64_t size() const override { return static_cast<int64_t>(data_.size()); }
  size_t read(char* buffer, size_t capacity) override {
    size_t count = std::min(capacity, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    return count;
  }
  // Starts again at byte 0, so the same body can be read once more.
  void rewind() override { position_ = 0; }

 private:
  std::string data_;
  size_t position_ = 0;
};

}  // namespace gantrix::net
