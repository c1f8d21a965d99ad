// A real HTTP server on 127.0.0.1 for the client's tests: every request is
// recorded, then answered by the test's handler.
#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gantrix::net::test_server {

// A copy of one request, which stays valid after the server has finished with the original.
struct SeenRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;
  // The client's own port. Two requests with the same value came over the same connection.
  int remotePort = 0;

  bool has(const std::string& name) const { return headers.count(name) != 0; }
  // A missing header and an empty one both give ""; use has() to tell them apart.
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

class TestServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit TestServer(Handler handler) : handler_(std::move(handler)) {
    auto record = [this](const httplib::Request& request, httplib::Response& response) {
      {
        // The lock covers only the recording. The handler runs outside it, so a slow one does not
        // hold up seen().
        std::lock_guard<std::mutex> lock(mutex_);
        // Recording comes before the answer, so a client that has its reply will find its request
        // in seen().
        seen_.push_back(
            {request.method, request.path, request.headers, request.body, request.remote_port});
      }
      handler_(request, response);
    };
    // Only the methods registered here reach `record`.
    server_.Get(".*", record);
    server_.Post(".*", record);
    server_.Put(".*", record);
    server_.Delete(".*", record);
    // Binding listens already, so requests queue until the loop runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }

  ~TestServer() {
    // stop() makes the listening loop return; without it the join would wait forever.
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

  // Returns a copy, so the caller can walk it while later requests are being added.
  std::vector<SeenRequest> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  Handler handler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

// A loopback port that nothing listens on: connecting is refused.
inline int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind picks a free one, which getsockname then reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);  // never listened on
  return ntohs(address.sin_port);
}

}  // namespace gantrix::net::test_server
