/*
 * Keeps a redrawn line and permanent output apart on one terminal. Writes through the stream
 * arrive in Buffer, which erases the live line first and notes whether the text ended a line; draw
 * consults that note before it paints. Both sides share this state under one mutex.
 */
#include "run/live_line.h"

namespace gantrix {

LiveLine::LiveLine(std::ostream& terminal, bool escapes)
    : target_(*terminal.rdbuf()), escapes_(escapes), buffer_(*this, target_), stream_(&buffer_) {}

LiveLine::~LiveLine() {
  erase();
}

void LiveLine::put(const std::string& text) {
  target_.sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

// The caller must hold mutex_; locking it again here would deadlock.
void LiveLine::eraseLocked() {
  if (shownWidth_ == 0) return;
  put(escapes_ ? std::string("\r\x1b[K") : "\r" + std::string(shownWidth_, ' ') + "\r");
  shownWidth_ = 0;
  target_.pubsync();
}

void LiveLine::erase() {
  std::lock_guard lock(mutex_);
  eraseLocked();
}

void LiveLine::draw(const std::string& text) {
  std::lock_guard lock(mutex_);
  // A return to column 0 now would overwrite the unfinished permanent line.
  if (!atLineStart_) return;
  size_t before = shownWidth_;
  std::string line = "\r" + text;
  // Without escapes the tail of a longer old line is blanked: 9 characters over 12 need 3 blanks.
  if (escapes_)
    line += "\x1b[K";
  else if (text.size() < before)
    line += std::string(before - text.size(), ' ');
  put(line);
  shownWidth_ = text.empty() ? 0 : text.size();
  target_.pubsync();
}

LiveLine::Buffer::int_type LiveLine::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  // xsputn takes the lock, so it must not be held here.
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize LiveLine::Buffer::xsputn(const char* data, std::streamsize count) {
  std::lock_guard lock(owner_.mutex_);
  if (count <= 0) return 0;
  owner_.eraseLocked();
  std::streamsize written = target_.sputn(data, count);
  if (written > 0) owner_.atLineStart_ = data[written - 1] == '\n';
  // A finished line reaches the terminal at once.
  if (owner_.atLineStart_) target_.pubsync();
  return written;
}

int LiveLine::Buffer::sync() {
  std::lock_guard lock(owner_.mutex_);
  return target_.pubsync();
}

}  // namespace gantrix
