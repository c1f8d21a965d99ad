/*
 * Runs a loopback HTTP server with one accepting thread and one worker thread per connection. A
 * worker cuts the incoming bytes into requests, logs each head and hands it to the test's
 * callback, which answers through a Peer. Waiting loops look at stopping_ about every 20 ms, and
 * mutex_ guards the log and the connection lists while threads run. Teardown relies on its order:
 * flag, acceptor, socket shutdown, workers, and only then closing the descriptors.
 */
#include "e2e/support/hostile_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace gantrix::e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kTick{20};
constexpr size_t kMaxHead = 64 * 1024;

// Waits up to one tick for `fd` to be readable.
bool readable(int fd) {
  pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
  return poll(&entry, 1, static_cast<int>(kTick.count())) > 0;
}

size_t contentLength(const std::string& head) {
  // Header names are matched as our client writes them.
  size_t at = head.find("\r\nContent-Length: ");
  if (at == std::string::npos) return 0;
  // The 18 characters skipped are the line break, the name, the colon and the space; stoul then
  // stops at the end of the header line.
  return std::stoul(head.substr(at + 18));
}

}  // namespace

bool HostileServer::Peer::send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (stopping_) return false;
    // MSG_NOSIGNAL makes a write to a closed connection return an error; without it SIGPIPE would
    // end the whole test process.
    ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

bool HostileServer::Peer::sendPaced(std::string_view bytes, size_t piece,
                                    std::chrono::milliseconds interval) {
  // Ten bytes with a piece of 4 go out as 4, 4 and 2, with a pause after each, the last included.
  // A piece of zero would never advance.
  for (size_t at = 0; at < bytes.size(); at += piece) {
    if (!send(bytes.substr(at, piece)) || !pause(interval)) return false;
  }
  return true;
}

bool HostileServer::Peer::pause(std::chrono::milliseconds duration) {
  for (auto end = Clock::now() + duration; Clock::now() < end;) {
    if (stopping_) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(kTick, end - Clock::now()));
  }
  return !stopping_;
}

void HostileServer::Peer::holdSilent() {
  char buffer[4096];
  while (!stopping_) {
    if (!readable(fd_)) continue;
    if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
  }
}

HostileServer::HostileServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listenFd_, 16) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the hostile server could not listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

HostileServer::~HostileServer() {
  stopping_ = true;
  acceptor_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Wakes a worker blocked in a send to a client that has stopped reading, which the flag alone
    // cannot do. The acceptor is already joined, so no connection can be added after this pass.
    for (int fd : connections_) shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& worker : workers_) worker.join();
  for (int fd : connections_) close(fd);
  close(listenFd_);
}

std::string HostileServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/api/v1";
}

std::vector<std::string> HostileServer::requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void HostileServer::acceptLoop() {
  const auto end = Clock::now() + kLifetime;
  int accepted = 0;
  while (!stopping_ && Clock::now() < end && accepted < kMaxConnections) {
    if (!readable(listenFd_)) continue;
    int fd = accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    ++accepted;
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

void HostileServer::serve(int fd) {
  // The descriptor is shut down afterwards but not closed: connections_ still holds its number,
  // which could otherwise be reused before the destructor gets to it.
  serveRequests(fd);
  // Ended by the behaviour or the peer: the client sees the close at once.
  shutdown(fd, SHUT_RDWR);
}

void HostileServer::serveRequests(int fd) {
  Peer peer(fd, stopping_);
  std::string data;
  char buffer[16 * 1024];
  while (!stopping_) {
    size_t headEnd = data.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
      if (data.size() > kMaxHead) return;
      if (!readable(fd)) continue;
      ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      data.append(buffer, static_cast<size_t>(got));
      continue;
    }
    std::string head = data.substr(0, headEnd + 4);
    // The body is read and dropped: no behaviour looks at it.
    size_t left = contentLength(head);
    // What follows the head may be body or already the next request. With a Content-Length of 100
    // and 30 bytes buffered, 30 are dropped and 70 remain to be read; recv is capped at that, so
    // it cannot swallow a following request.
    data.erase(0, head.size());
    size_t taken = std::min(left, data.size());
    data.erase(0, taken);
    left -= taken;
    while (left > 0 && !stopping_) {
      if (!readable(fd)) continue;
      ssize_t got = recv(fd, buffer, std::min(sizeof buffer, left), 0);
      if (got <= 0) return;
      left -= static_cast<size_t>(got);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(head);
    }
    if (!behaviour_(peer, head)) return;
  }
}

std::string httpReply(std::string_view statusLine, std::string_view body,
                      std::string_view headers) {
  // Content-Length goes last and brings the blank line with it, so headers passed in must end with
  // their own line break.
  return std::string(statusLine) + "\r\n" + std::string(headers) +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

}  // namespace gantrix::e2e
