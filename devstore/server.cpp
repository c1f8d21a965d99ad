/*
 * Runs cpp-httplib's request handling over a connection loop of its own. Each accepted socket is
 * wrapped in a stream that buffers input and polls in short slices, and requests are taken from it
 * until the client, a handler, a time-out or the request limit ends it. A thread-local pointer
 * holds the connection the current worker serves, so the free functions called inside a handler
 * can reach it. Shutdown raises a flag that the socket waits watch, then stops the accept loop.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace devstore {
namespace {

constexpr int kReadTimeoutMs = 60'000;
constexpr int kWriteTimeoutMs = 60'000;
constexpr int kKeepAliveTimeoutMs = 5'000;
constexpr size_t kKeepAliveRequests = 100;
constexpr size_t kWorkers = 16;
// Waits are cut into slices so a stopping server is noticed quickly.
constexpr int kWaitSliceMs = 50;

// For any other address family the port keeps the caller's value and the ip becomes empty, because
// the text buffer starts zeroed.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6) {
    auto* in = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    port = ntohs(in->sin6_port);
  }
  ip = text;
}

// One accepted connection as the stream cpp-httplib reads requests from.
class Connection : public httplib::Stream {
 public:
  // Borrows both the descriptor and the server's stop flag; process_and_close_socket closes the
  // descriptor.
  Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  // Buffered bytes are checked first: a pipelined request may already be held here while the
  // socket itself has nothing more to report.
  bool is_readable() const override { return buffered() > 0 || wait(POLLIN, kReadTimeoutMs); }
  bool is_writable() const override { return !dropped_ && wait(POLLOUT, kWriteTimeoutMs); }

  // Receives only when the buffer is empty, so short reads are normal: asked for 100,000 bytes
  // with 65,536 buffered, it returns 65,536. Zero means the peer finished sending; a time-out, a
  // shutdown or a drop gives -1.
  ssize_t read(char* ptr, size_t size) override {
    if (dropped_) return -1;
    if (buffered() == 0 && !fill()) return dropped_ ? -1 : eof_ ? 0 : -1;
    size_t n = std::min(size, buffered());
    std::copy_n(buffer_.data() + begin_, n, ptr);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    size_t sent = 0;
    while (sent < size) {
      // The time-out starts afresh for each partial send, so a slow client that keeps taking bytes
      // is not cut off.
      if (dropped_ || !wait(POLLOUT, kWriteTimeoutMs)) return -1;
      // MSG_NOSIGNAL turns a vanished peer into an error return; a plain send would raise SIGPIPE,
      // which by default ends the process.
      ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      sent += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(sent);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      addressOf(address, ip, port);
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      addressOf(address, ip, port);
  }

  socket_t socket() const override { return fd_; }

  // True when a next request has begun to arrive.
  bool awaitRequest() const { return buffered() > 0 || wait(POLLIN, kKeepAliveTimeoutMs); }

  // Shuts the socket down but leaves the descriptor open, so its number cannot be reused by
  // another connection before the loop closes it.
  void drop() {
    dropped_ = true;
    ::shutdown(fd_, SHUT_RDWR);
  }
  bool dropped() const { return dropped_; }
  void closeAfterReply() { closeAfterReply_ = true; }
  bool ending() const { return dropped_ || closeAfterReply_; }

 private:
  size_t buffered() const { return end_ - begin_; }

  // Call only with an empty buffer, since new bytes overwrite it from the start.
  bool fill() {
    if (!wait(POLLIN, kReadTimeoutMs)) return false;
    ssize_t n;
    do {
      n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0) eof_ = true;
    if (n <= 0) return false;
    begin_ = 0;
    end_ = static_cast<size_t>(n);
    return true;
  }

  // True when the socket is ready for `events` (or has failed, so the next
  // call reports it) within the time-out; false on time-out or shutdown.
  bool wait(short events, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!stopping_) {
      pollfd entry{fd_, events, 0};
      // A quiet slice just goes round again: the 5,000 ms keep-alive wait is about 100 slices, and
      // a stop is noticed after at most about one of them.
      int ready = ::poll(&entry, 1, kWaitSliceMs);
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    return false;
  }

  int fd_;
  const std::atomic<bool>& stopping_;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool dropped_ = false;
  bool closeAfterReply_ = false;
};

// Set only while this thread is inside the connection loop; elsewhere it is null and the free
// functions below do nothing.
thread_local Connection* currentConnection = nullptr;

}  // namespace

Server::Server() {
  new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
}

bool Server::serve() {
  bool ok = listen_after_bind();
  // Set even when listening fails, so a shutdown() waiting for the server to run is released.
  served_ = true;
  return ok;
}

void Server::shutdown() {
  stopping_ = true;
  // stop() does nothing until the accept loop runs, and a signal can come
  // between binding and serving.
  while (!is_running() && !served_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop();
}

bool Server::process_and_close_socket(socket_t sock) {
  // Replies go out in several writes (headers, then body); without this the
  // last small write waits for the client's delayed ACK, 40 ms per request.
  int on = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Connection connection(sock, stopping_);
  currentConnection = &connection;
  bool ok = false;
  for (size_t left = kKeepAliveRequests; left > 0 && connection.awaitRequest(); --left) {
    bool closed = false;
    // On the last permitted request the second argument is true, which makes cpp-httplib announce
    // in the reply that the connection closes.
    ok = process_request(connection, left == 1, closed, nullptr);
    if (!ok || closed || connection.ending()) break;
  }
  currentConnection = nullptr;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

void dropConnection() {
  if (currentConnection) currentConnection->drop();
}

void closeAfterReply() {
  if (currentConnection) currentConnection->closeAfterReply();
}

}  // namespace devstore
