// The HTTP server under the emulator: cpp-httplib with our own connection
// loop, so a handler can end its connection without any answer (a dropped
// connection is one of the faults tests ask for) and so shutdown does not wait
// for idle keep-alive connections to time out.
#pragma once

#include <atomic>

#include <httplib.h>

namespace devstore {

class Server : public httplib::Server {
 public:
  Server();

  // Serves until shutdown(), after bind_to_port or bind_to_any_port.
  bool serve();
  // Stops accepting; connections that wait for data end at once. Safe to
  // call from another thread at any time, even before serve() has begun.
  void shutdown();

 private:
  bool process_and_close_socket(socket_t sock) override;

  std::atomic<bool> stopping_{false};
  std::atomic<bool> served_{false};
};

// Ends the connection of the request being handled on this thread: nothing
// more is sent, not even the reply the handler may have set, and the socket is
// closed as soon as the handler returns. Unread request bytes make the close
// an abort, which is what a client streaming a body should see.
void dropConnection();

// Closes the connection of the request being handled on this thread once
// its reply is sent: for a request whose body was left partly unread.
void closeAfterReply();

}  // namespace devstore
