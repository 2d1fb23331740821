// A small HTTP listener for the room server's /metrics and /healthz, polled from the server's
// own loop so the page reads the counters without locks. It serves one short request per
// connection and never blocks the loop: a client that does not send its request line within
// a second, or does not read the page, is cut off.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv::realtime {

class MetricsEndpoint {
 public:
  // Scrapers are few; past this many open connections the oldest is closed for a new one.
  static constexpr size_t kMaxConnections = 16;
  static constexpr double kRequestDeadline = 1.0;
  static constexpr size_t kMaxRequestBytes = 4096;

  MetricsEndpoint() = default;
  MetricsEndpoint(const MetricsEndpoint&) = delete;
  MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;
  ~MetricsEndpoint();

  bool Open(const std::string& host, uint16_t port, std::string& err);
  uint16_t port() const { return port_; }
  // Accepts, reads and answers what is ready; `page` renders /metrics when asked for.
  void Poll(double now, const std::function<std::string()>& page);

 private:
  struct Connection {
    int fd = -1;
    double deadline = 0;
    std::string in;
    std::string out;
    size_t written = 0;
  };
  void Answer(Connection& c, const std::function<std::string()>& page);
  static bool Pump(Connection& c);

  int listener_ = -1;
  uint16_t port_ = 0;
  std::vector<Connection> connections_;
};

}  // namespace zv::realtime
