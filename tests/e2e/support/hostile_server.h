// A loopback HTTP server that misbehaves on purpose: each connection's
// requests are read, then answered by the test's behaviour, which may
// trickle, stall, cut a reply short or send a monster. Bounded: at most
// kMaxConnections connections and kLifetime of life; every wait wakes for the
// end, so the destructor stops it at once.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace gantrix::e2e {

class HostileServer {
 public:
  static constexpr int kMaxConnections = 32;
  static constexpr std::chrono::seconds kLifetime{120};

  // The open connection a behaviour works on.
  class Peer {
   public:
    Peer(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    // False once the peer is gone or the server stops.
    bool send(std::string_view bytes);
    // `bytes` a piece at a time with `interval` between pieces.
    bool sendPaced(std::string_view bytes, size_t piece, std::chrono::milliseconds interval);
    // Waits, waking for the server's end; false when it ended.
    bool pause(std::chrono::milliseconds duration);
    // Holds the connection open, saying nothing, until the peer closes it or
    // the server stops.
    void holdSilent();

   private:
    int fd_;
    const std::atomic<bool>& stopping_;
  };

  // Called once per request, with its head ("GET /path HTTP/1.1\r\n...").
  // Returning false closes the connection.
  using Behaviour = std::function<bool(Peer& peer, const std::string& head)>;

  explicit HostileServer(Behaviour behaviour);
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT/api/v1": a base URL for --url and --upload.
  std::string url() const;
  // The request heads seen so far, in order.
  std::vector<std::string> requests();

 private:
  void acceptLoop();
  void serve(int fd);
  void serveRequests(int fd);

  Behaviour behaviour_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// An HTTP/1.1 reply head with the status line and headers given, and a
// Content-Length for `body`, followed by the body.
std::string httpReply(std::string_view statusLine, std::string_view body,
                      std::string_view headers = "Content-Type: application/json\r\n");

}  // namespace gantrix::e2e
