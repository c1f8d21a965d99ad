// One line at the bottom of a terminal that is redrawn in place (a transfer's
// bytes, rate and time left) under the ordinary progress lines. Whatever is
// written through stream() first erases the live line, so the permanent
// lines read exactly as they would in a log; the live line comes back with
// its next update.
#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace gantrix {

class LiveLine {
 public:
  // Draws on `terminal`'s buffer. Without escape sequences (a dumb terminal)
  // the old line is blanked with spaces instead of cleared to its end.
  LiveLine(std::ostream& terminal, bool escapes);
  ~LiveLine();
  LiveLine(const LiveLine&) = delete;
  LiveLine& operator=(const LiveLine&) = delete;

  // The stream for permanent lines.
  std::ostream& stream() { return stream_; }

  // Shows `text` in place of the live line; left alone while a permanent line
  // is only partly written. Safe from any thread.
  void draw(const std::string& text);
  // Removes the live line, if shown.
  void erase();

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(LiveLine& owner, std::streambuf& target) : owner_(owner), target_(target) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

   private:
    LiveLine& owner_;
    std::streambuf& target_;
  };

  void eraseLocked();
  void put(const std::string& text);

  std::mutex mutex_;
  std::streambuf& target_;
  bool escapes_;
  bool atLineStart_ = true;
  size_t shownWidth_ = 0;  // 0: no live line on screen
  Buffer buffer_;
  std::ostream stream_;
};

}  // namespace gantrix
