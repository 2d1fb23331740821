#include "web/core/web_server.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <chrono>

namespace zv::web {
namespace {

// A GET carries no body; anything bigger than this is not one of ours.
constexpr size_t kMaxBodyBytes = 1024;
// Keep-alive connections are reused for this many requests before the thread is freed.
constexpr size_t kKeepAliveRequests = 1000;

std::string CookieValue(const std::string& token, bool secure, std::int64_t maxAge) {
  std::string v = std::string(kSessionCookie) + "=" + token + "; Path=" + kServicesPrefix +
                  "; Max-Age=" + std::to_string(maxAge) + "; HttpOnly; SameSite=Strict";
  if (secure) v += "; Secure";
  return v;
}

}  // namespace

std::string SessionFromCookieHeader(const std::string& header) {
  const std::string name = std::string(kSessionCookie) + "=";
  size_t pos = 0;
  while (pos < header.size()) {
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';')) ++pos;
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    if (header.compare(pos, name.size(), name) == 0) return header.substr(pos + name.size(), end - pos - name.size());
    pos = end;
  }
  return {};
}

struct WebServer::Impl {
  Endpoints& endpoints;
  ServerOptions options;
  std::unique_ptr<httplib::Server> server;
  int port = -1;

  Impl(Endpoints& e, ServerOptions o) : endpoints(e), options(std::move(o)) {}

  void Serve(const httplib::Request& req, httplib::Response& res, const std::string& file) {
    auto start = std::chrono::steady_clock::now();
    WebRequest request;
    request.file = file;
    for (const auto& [k, v] : req.params) request.query.emplace(k, v);
    request.sessionToken = SessionFromCookieHeader(req.get_header_value("Cookie"));
    WebReply reply = endpoints.Handle(request);
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
    if (!reply.newSessionToken.empty()) {
      res.set_header("Set-Cookie", CookieValue(reply.newSessionToken, secure(), options.sessionSeconds));
    }
    res.set_header("Cache-Control", "no-store");
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    // The path only: query strings carry passwords.
    if (reply.userId) {
      spdlog::debug("GET {} {} user={} {}us", req.path, reply.status, *reply.userId, us);
    } else {
      spdlog::debug("GET {} {} {}us", req.path, reply.status, us);
    }
  }

  bool secure() const { return !options.tlsCert.empty() && !options.tlsKey.empty(); }
};

WebServer::WebServer(Endpoints& endpoints, ServerOptions options)
    : impl_(std::make_unique<Impl>(endpoints, std::move(options))) {}

WebServer::~WebServer() { Stop(); }

bool WebServer::secure() const { return impl_->secure(); }

std::string WebServer::url() const {
  return std::string(secure() ? "https://" : "http://") + impl_->options.host + ":" + std::to_string(impl_->port);
}

int WebServer::Bind() {
  auto& o = impl_->options;
  if (impl_->secure()) {
    auto ssl = std::make_unique<httplib::SSLServer>(o.tlsCert.c_str(), o.tlsKey.c_str());
    if (!ssl->is_valid()) {
      spdlog::error("cannot load TLS certificate {} / key {}", o.tlsCert, o.tlsKey);
      return -1;
    }
    impl_->server = std::move(ssl);
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  auto& s = *impl_->server;
  size_t threads = o.threads ? o.threads : 1;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  s.set_payload_max_length(kMaxBodyBytes);
  s.set_tcp_nodelay(true);  // headers and body go out as separate writes
  s.set_keep_alive_max_count(kKeepAliveRequests);
  s.set_read_timeout(5, 0);
  s.set_write_timeout(5, 0);

  Impl* impl = impl_.get();
  s.Get(R"(/Zorvanes/WebServices/([A-Za-z]+\.php))", [impl](const httplib::Request& req, httplib::Response& res) {
    impl->Serve(req, res, req.matches[1]);
  });
  s.Get("/healthz", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  s.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
    spdlog::error("GET {}: unexpected failure", req.path);
    res.status = 500;
    res.set_content("Internal Server Error", "text/plain");
  });
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content("HTTP " + std::to_string(res.status), "text/plain");
  });

  if (o.port == 0) {
    impl_->port = s.bind_to_any_port(o.host);
  } else {
    impl_->port = s.bind_to_port(o.host, o.port) ? o.port : -1;
  }
  return impl_->port;
}

bool WebServer::Run() { return impl_->server && impl_->server->listen_after_bind(); }

void WebServer::Stop() {
  if (impl_ && impl_->server) impl_->server->stop();
}

}  // namespace zv::web
