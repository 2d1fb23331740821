#pragma once
// Serves the endpoints over HTTP or HTTPS (cpp-httplib): GET only, bounded requests,
// the session in an HttpOnly cookie, an access log without query strings.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "web/core/endpoints.h"

namespace zv::web {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string tlsCert, tlsKey;  // both set: HTTPS
  size_t threads = 64;          // one per open connection; a bench runs 32
  std::int64_t sessionSeconds = 30LL * 24 * 3600;
};

inline constexpr const char* kSessionCookie = "ZvSession";
inline constexpr const char* kServicesPrefix = "/Zorvanes/WebServices/";

class WebServer {
 public:
  WebServer(Endpoints& endpoints, ServerOptions options);
  ~WebServer();
  // Binds; returns the port, or -1 when the address cannot be bound or TLS fails.
  int Bind();
  // Serves until Stop(); returns false when serving could not start.
  bool Run();
  void Stop();
  bool secure() const;
  std::string url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The session token from a Cookie header, or empty.
std::string SessionFromCookieHeader(const std::string& header);

}  // namespace zv::web
