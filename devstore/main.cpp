// gantrix-devstore: a local emulator of the store's API and upload services
// for the tests, the quick start and dry runs of CI pipelines.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "api.h"
#include "control.h"
#include "options.h"
#include "routes/routes.h"
#include "server.h"

namespace devstore {
namespace {

constexpr const char* kHost = "127.0.0.1";

// SIGINT and SIGTERM are taken by one thread with sigwait, so stopping the
// server happens in ordinary code rather than in a signal handler.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// The port now bound, or -1.
int bindPort(Server& server, int port) {
  if (port == 0) return server.bind_to_any_port(kHost);
  return server.bind_to_port(kHost, port) ? port : -1;
}

int run(const Options& options) {
  sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts
  signal(SIGPIPE, SIG_IGN);                       // a parent that stops reading must not kill us
  // libzip turns every entry's DOS time into a time_t with mktime, and with
  // no TZ set glibc looks at /etc/localtime again on every call: 0.25 s for
  // an archive of 50,000 entries. The store shows no local times.
  setenv("TZ", "UTC", 0);

  Server server;
  int port = bindPort(server, options.port);
  if (port < 0) {
    std::fprintf(stderr, "gantrix-devstore: cannot listen on %s:%d\n", kHost, options.port);
    return 1;
  }
  Store store(demoState(port), options.stateFile);
  FaultList faults;
  RequestLog log;
  Api api(options, store, faults, log);
  addStoreRoutes(api.router());
  addControlRoutes(server, store, faults, log);
  api.serveOn(server);

  std::thread stopper([&server, signals] {
    int received = 0;
    sigwait(&signals, &received);
    server.shutdown();
  });
  std::printf("listening on http://%s:%d\n", kHost, port);
  std::fflush(stdout);
  bool served = server.serve();
  // Wakes the stopper when the server ended on its own.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  store.save();
  return served ? 0 : 1;
}

}  // namespace
}  // namespace devstore

int main(int argc, char** argv) {
  using namespace devstore;
  try {
    Options options = parseOptions(argc, argv);
    if (options.help) {
      std::fputs(usageText().c_str(), stdout);
      return 0;
    }
    return run(options);
  } catch (const OptionsError& error) {
    std::fprintf(stderr, "gantrix-devstore: %s\n\n%s", error.what(), usageText().c_str());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gantrix-devstore: %s\n", error.what());
    return 1;
  }
}
