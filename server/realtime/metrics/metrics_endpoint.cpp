#include "realtime/metrics/metrics_endpoint.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv::realtime {
namespace {

std::string Response(const char* status, const char* type, const std::string& body) {
  std::string r = "HTTP/1.1 ";
  r += status;
  r += "\r\nContent-Type: ";
  r += type;
  r += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  return r + body;
}

}  // namespace

MetricsEndpoint::~MetricsEndpoint() {
  for (auto& c : connections_) ::close(c.fd);
  if (listener_ >= 0) ::close(listener_);
}

bool MetricsEndpoint::Open(const std::string& host, uint16_t port, std::string& err) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    err = "metrics address " + host + " is not an IPv4 address";
    return false;
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0) {
    err = "cannot listen for metrics on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  return true;
}

void MetricsEndpoint::Poll(double now, const std::function<std::string()>& page) {
  if (listener_ < 0) return;
  for (;;) {
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    if (connections_.size() >= kMaxConnections) {
      // Full of connections that have not asked yet: the oldest gives way, so silent
      // sockets cannot keep a scraper out.
      auto oldest = connections_.begin();
      for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->deadline < oldest->deadline) oldest = it;
      }
      ::close(oldest->fd);
      connections_.erase(oldest);
    }
    connections_.push_back({fd, now + kRequestDeadline, {}, {}, 0});
  }
  for (size_t i = 0; i < connections_.size();) {
    auto& c = connections_[i];
    if (c.out.empty()) {
      char buf[1024];
      ssize_t n;
      while ((n = ::recv(c.fd, buf, sizeof buf, 0)) > 0 && c.in.size() < kMaxRequestBytes) c.in.append(buf, size_t(n));
      bool closed = n == 0;
      if (c.in.find("\r\n\r\n") != std::string::npos || c.in.size() >= kMaxRequestBytes || closed) Answer(c, page);
    }
    bool done = !c.out.empty() && Pump(c);
    if (done || now > c.deadline) {
      ::close(c.fd);
      connections_[i] = std::move(connections_.back());
      connections_.pop_back();
    } else {
      ++i;
    }
  }
}

void MetricsEndpoint::Answer(Connection& c, const std::function<std::string()>& page) {
  auto lineEnd = c.in.find("\r\n");
  std::string line = c.in.substr(0, lineEnd);
  if (line.rfind("GET /metrics ", 0) == 0 || line == "GET /metrics") {
    c.out = Response("200 OK", "text/plain; version=0.0.4; charset=utf-8", page());
  } else if (line.rfind("GET /healthz ", 0) == 0) {
    c.out = Response("200 OK", "text/plain", "ok\n");
  } else if (line.rfind("GET ", 0) == 0) {
    c.out = Response("404 Not Found", "text/plain", "not found\n");
  } else {
    c.out = Response("400 Bad Request", "text/plain", "bad request\n");
  }
}

// Writes what the socket takes; true once everything is out.
bool MetricsEndpoint::Pump(Connection& c) {
  while (c.written < c.out.size()) {
    ssize_t n = ::send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL);
    if (n <= 0) return n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
    c.written += size_t(n);
  }
  return true;
}

}  // namespace zv::realtime
