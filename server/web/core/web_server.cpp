#include "web/core/web_server.h"

#include "web/core/postgres_async_reads.h"

#include <spdlog/spdlog.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <optional>
#include <thread>
#include <unordered_map>

namespace zv::web {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// The longest query the client sends is far below this; longer is not one of ours.
constexpr size_t kMaxTargetBytes = 8 * 1024;
// Request line plus the few headers a client sends.
constexpr size_t kMaxHeaderBytes = 16 * 1024;
// A match record of a full room is about 2 KB.
constexpr size_t kMaxRecordBytes = 64 * 1024;
// Bytes read at a time while waiting for the next request of a keep-alive connection.
constexpr size_t kReadChunk = 4096;
constexpr const char* kHealthPath = "/healthz";

std::string CookieValue(const std::string& token, bool secure, std::int64_t maxAge) {
  std::string v = std::string(kSessionCookie) + "=" + token + "; Path=" + kServicesPrefix +
                  "; Max-Age=" + std::to_string(maxAge) + "; HttpOnly; SameSite=Strict";
  if (secure) v += "; Secure";
  return v;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Connections per client address and in all; a refused connection is closed at once.
class ConnectionLimits {
 public:
  ConnectionLimits(size_t total, size_t perAddress) : total_(total), perAddress_(perAddress) {}
  bool TryEnter(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (open_ >= total_) return false;
    auto& n = byAddress_[address];
    if (n >= perAddress_) return false;
    ++n;
    ++open_;
    return true;
  }
  void Leave(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = byAddress_.find(address);
    if (it != byAddress_.end() && --it->second == 0) byAddress_.erase(it);
    --open_;
  }

 private:
  std::mutex mutex_;
  size_t total_, perAddress_;
  size_t open_ = 0;
  std::unordered_map<std::string, size_t> byAddress_;
};

}  // namespace

std::string SessionFromCookieHeader(std::string_view header) {
  const std::string name = std::string(kSessionCookie) + "=";
  size_t pos = 0;
  while (pos < header.size()) {
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';')) ++pos;
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    if (header.compare(pos, name.size(), name) == 0) {
      return std::string(header.substr(pos + name.size(), end - pos - name.size()));
    }
    pos = end;
  }
  return {};
}

void ParseQuery(std::string_view query, std::multimap<std::string, std::string>& out) {
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string key = Decode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : Decode(pair.substr(eq + 1));
    out.emplace(std::move(key), std::move(value));
  }
}

// One event loop per I/O thread: a connection, and the read connections its statements
// go out on, stay on one thread, so a read's answer wakes no other thread.
struct Loop {
  net::io_context io{1};
  std::unique_ptr<PostgresAsyncReads> reads;
};

struct WebServer::Impl {
  // Declared so that connections still queued in `loops` or `workers` go before what they use.
  Endpoints& endpoints;
  ServerOptions options;
  ConnectionLimits limits;
  std::optional<ssl::context> tls;
  std::vector<std::unique_ptr<Loop>> loops;
  tcp::acceptor acceptor;
  net::thread_pool workers;
  size_t nextLoop = 0;  // for the next accepted connection; touched by the acceptor's loop only
  int port = -1;

  Impl(Endpoints& e, ServerOptions o)
      : endpoints(e),
        options(std::move(o)),
        limits(options.maxConnections, options.maxConnectionsPerAddress),
        loops(MakeLoops(options)),
        acceptor(loops.front()->io),
        workers(std::max<size_t>(1, options.workers)) {}
  ~Impl() {
    workers.stop();
    workers.join();
    for (auto& loop : loops) loop->reads.reset();  // their answers may hold connections
  }

  static std::vector<std::unique_ptr<Loop>> MakeLoops(const ServerOptions& o) {
    std::vector<std::unique_ptr<Loop>> loops;
    const size_t n = std::max<size_t>(1, o.ioThreads);
    for (size_t i = 0; i < n; ++i) {
      auto loop = std::make_unique<Loop>();
      if (!o.postgresReadUrl.empty()) {
        // The read connections are shared out among the loops, at least one each.
        const size_t connections = std::max<size_t>(1, (o.postgresReadConnections + n - 1 - i) / n);
        loop->reads = std::make_unique<PostgresAsyncReads>(loop->io, o.postgresReadUrl, connections);
      }
      loops.push_back(std::move(loop));
    }
    return loops;
  }
  bool secure() const { return tls.has_value(); }
  void Accept();
};

namespace {

using Response = http::response<http::string_body>;

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  template <class... Args>
  Connection(WebServer::Impl& server, PostgresAsyncReads* reads, std::string address, Args&&... args)
      : server_(server), reads_(reads), address_(std::move(address)), stream_(std::forward<Args>(args)...) {}
  ~Connection() { server_.limits.Leave(address_); }

  void Start() {
    if constexpr (kTls) {
      Lowest().expires_after(server_.options.headerTimeout);
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
        if (!ec) self->ReadHeader();
      });
    } else {
      ReadHeader();
    }
  }

 private:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  // Between requests: wait for the first byte of the next one, then give the header its deadline.
  void WaitForRequest() {
    if (buffer_.size() > 0) return ReadHeader();  // pipelined: already here
    Lowest().expires_after(server_.options.idleTimeout);
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                              if (ec) return self->Close();
                              self->buffer_.commit(n);
                              self->ReadHeader();
                            });
  }

  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    Lowest().expires_after(server_.options.headerTimeout);
    http::async_read_header(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      self->OnHeader(ec);
    });
  }

  void OnHeader(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::operation_aborted) {
      return Close();
    }
    if (ec) return Refuse(http::status::bad_request, "Bad Request");
    const auto& req = parser_->get();
    head_ = req.method() == http::verb::head;
    version_ = req.version();
    keepAlive_ = req.keep_alive();
    if (req.method() == http::verb::post && req.target() == server::MatchChannel::kPath) return ReadMatchRecord();
    if (req.method() != http::verb::get && !head_) return Refuse(http::status::method_not_allowed, "Method Not Allowed");
    // The body would be read as the next request; GET carries none.
    if ((parser_->content_length() && *parser_->content_length() > 0) || parser_->chunked()) {
      return Refuse(http::status::bad_request, "Bad Request");
    }
    const std::string_view target(req.target().data(), req.target().size());
    if (target.size() > kMaxTargetBytes) return Refuse(http::status::uri_too_long, "URI Too Long");
    const size_t q = target.find('?');
    path_ = std::string(target.substr(0, q));
    if (path_ == kHealthPath) {
      WebReply ok = Text("ok");
      return Respond(std::move(ok));
    }
    const std::string_view prefix(kServicesPrefix);
    if (path_.compare(0, prefix.size(), prefix) != 0) return Respond(NotFound());
    WebRequest request;
    request.file = path_.substr(prefix.size());
    if (!server_.endpoints.Has(request.file)) return Respond(NotFound());
    if (head_ && server_.endpoints.ChangesData(request.file)) {
      return Refuse(http::status::method_not_allowed, "Method Not Allowed");
    }
    if (q != std::string_view::npos) ParseQuery(target.substr(q + 1), request.query);
    auto cookie = req.find(http::field::cookie);
    if (cookie != req.end()) request.sessionToken = SessionFromCookieHeader({cookie->value().data(), cookie->value().size()});
    request.clientAddress = address_;
    started_ = std::chrono::steady_clock::now();
    Lowest().expires_never();  // the endpoint may wait for the database; the write has its own deadline
    if (reads_) {
      if (auto planned = server_.endpoints.Plan(request)) return RunPlanned(std::move(request), std::move(*planned));
    }
    // A read is one statement that waits for no lock; changes may wait for locks and hashes.
    if (server_.options.readsOnEventLoop && !server_.endpoints.ChangesData(request.file)) {
      WebReply reply = server_.endpoints.Handle(request);
      Log(reply);
      return Respond(std::move(reply));
    }
    net::post(server_.workers, [self = this->shared_from_this(), request = std::move(request)] {
      WebReply reply = self->server_.endpoints.Handle(request);
      net::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable {
        self->Log(reply);
        self->Respond(std::move(reply));
      });
    });
  }

  // The room servers' channel: one small body, answered by a worker like a change.
  void ReadMatchRecord() {
    path_ = server::MatchChannel::kPath;
    if (!parser_->content_length() || *parser_->content_length() > kMaxRecordBytes) {
      return Refuse(http::status::payload_too_large, "Payload Too Large");
    }
    recordParser_.emplace(std::move(*parser_));
    recordParser_->body_limit(kMaxRecordBytes);
    Lowest().expires_after(server_.options.headerTimeout);
    http::async_read(stream_, buffer_, *recordParser_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Refuse(http::status::bad_request, "Bad Request");
      auto& req = self->recordParser_->get();
      WebRequest request;
      request.body = std::move(req.body());
      for (const char* h : {server::MatchChannel::kTimeHeader, server::MatchChannel::kNonceHeader,
                            server::MatchChannel::kMacHeader}) {
        auto it = req.find(h);
        if (it != req.end()) request.headers[h] = std::string(it->value());
      }
      request.clientAddress = self->address_;
      self->started_ = std::chrono::steady_clock::now();
      self->Lowest().expires_never();
      net::post(self->server_.workers, [self, request = std::move(request)] {
        WebReply reply = self->server_.endpoints.MatchRecord(request);
        net::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable {
          self->Log(reply);
          self->Respond(std::move(reply));
        });
      });
    });
  }

  // A read endpoint's statement goes out from the loop; its answer comes back to it.
  void RunPlanned(WebRequest request, Planned planned) {
    if (auto* now = std::get_if<WebReply>(&planned)) {
      Log(*now);
      return Respond(std::move(*now));
    }
    auto plan = std::make_shared<ReadPlan>(std::get<ReadPlan>(std::move(planned)));
    auto req = std::make_shared<WebRequest>(std::move(request));
    reads_->Submit(plan->statement, [self = this->shared_from_this(), plan, req](SqlRows rows,
                                                                                        std::exception_ptr error) {
      WebReply reply = error ? self->server_.endpoints.Failed(*req, error)
                             : self->server_.endpoints.Complete(*req, *plan, rows);
      net::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable {
        self->Log(reply);
        self->Respond(std::move(reply));
      });
    });
  }

  static WebReply NotFound() {
    WebReply r = Text("Not Found");
    r.status = 404;
    return r;
  }

  void Log(const WebReply& reply) const {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_).count();
    // The path only: query strings carry passwords.
    if (reply.userId) {
      spdlog::debug("GET {} {} user={} {}us", path_, reply.status, *reply.userId, us);
    } else {
      spdlog::debug("GET {} {} {}us", path_, reply.status, us);
    }
  }

  // Answers and closes: what follows on this connection cannot be trusted to be a request.
  void Refuse(http::status status, const char* text) {
    keepAlive_ = false;
    WebReply r = Text(text);
    r.status = static_cast<int>(status);
    Respond(std::move(r));
  }

  void Respond(WebReply reply) {
    res_ = {};
    res_.version(version_ ? version_ : 11);
    res_.result(static_cast<unsigned>(reply.status));
    res_.set(http::field::content_type, reply.contentType);
    res_.set(http::field::cache_control, "no-store");
    if (!reply.newSessionToken.empty()) {
      res_.set(http::field::set_cookie,
               CookieValue(reply.newSessionToken, server_.secure(), server_.options.sessionSeconds));
    }
    res_.body() = std::move(reply.body);
    res_.keep_alive(keepAlive_);
    res_.prepare_payload();
    if (head_) res_.body().clear();  // the length stays that of the GET reply
    Lowest().expires_after(server_.options.writeTimeout);
    http::async_write(stream_, res_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      if (ec || !self->keepAlive_) return self->Close();
      self->WaitForRequest();
    });
  }

  void Close() {
    beast::error_code ignored;
    if constexpr (kTls) {
      Lowest().expires_after(server_.options.writeTimeout);
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
        beast::error_code e;
        self->Lowest().socket().close(e);
      });
    } else {
      Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
      Lowest().socket().close(ignored);
    }
  }

  WebServer::Impl& server_;
  PostgresAsyncReads* reads_;  // of this connection's loop; none without PostgreSQL
  std::string address_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::request_parser<http::string_body>> recordParser_;
  Response res_;
  std::string path_;
  unsigned version_ = 11;
  bool head_ = false;
  bool keepAlive_ = true;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

void WebServer::Impl::Accept() {
  Loop& loop = *loops[nextLoop];
  nextLoop = (nextLoop + 1) % loops.size();
  acceptor.async_accept(loop.io, [this, &loop](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) {
      beast::error_code e;
      auto peer = socket.remote_endpoint(e);
      std::string address = e ? std::string() : peer.address().to_string();
      if (!e && limits.TryEnter(address)) {
        socket.set_option(tcp::no_delay(true), e);
        // Started on its own loop, which may be another thread's.
        if (tls) {
          net::post(loop.io, [c = std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
                                  *this, loop.reads.get(), address, std::move(socket), *tls)] { c->Start(); });
        } else {
          net::post(loop.io, [c = std::make_shared<Connection<beast::tcp_stream>>(*this, loop.reads.get(), address,
                                                                                  std::move(socket))] { c->Start(); });
        }
      } else {
        socket.close(e);
      }
    } else if (ec == net::error::no_descriptors) {
      spdlog::warn("out of file descriptors; refusing connections");
    }
    Accept();
  });
}

WebServer::WebServer(Endpoints& endpoints, ServerOptions options)
    : impl_(std::make_unique<Impl>(endpoints, std::move(options))) {}

WebServer::~WebServer() { Stop(); }

bool WebServer::secure() const { return impl_->secure(); }

std::string WebServer::url() const {
  return std::string(secure() ? "https://" : "http://") + impl_->options.host + ":" + std::to_string(impl_->port);
}

int WebServer::Bind() {
  auto& o = impl_->options;
  if (!o.tlsCert.empty() && !o.tlsKey.empty()) {
    try {
      ssl::context ctx(ssl::context::tls_server);
      ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
      ctx.use_certificate_chain_file(o.tlsCert);
      ctx.use_private_key_file(o.tlsKey, ssl::context::pem);
      impl_->tls.emplace(std::move(ctx));
    } catch (const std::exception& e) {
      spdlog::error("cannot load TLS certificate {} / key {}: {}", o.tlsCert, o.tlsKey, e.what());
      return -1;
    }
  }
  beast::error_code ec;
  auto address = net::ip::make_address(o.host == "localhost" ? "127.0.0.1" : o.host, ec);
  if (ec) return -1;
  tcp::endpoint endpoint(address, static_cast<unsigned short>(o.port));
  auto& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    spdlog::error("cannot listen on {}:{}: {}", o.host, o.port, ec.message());
    return -1;
  }
  impl_->port = a.local_endpoint().port();
  return impl_->port;
}

bool WebServer::Run() {
  if (!impl_->acceptor.is_open()) return false;
  impl_->Accept();
  // Loops without a connection yet have nothing to do, and must not return for that.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> busy;
  for (auto& loop : impl_->loops) busy.push_back(net::make_work_guard(loop->io));
  std::vector<std::thread> threads;
  for (size_t i = 1; i < impl_->loops.size(); ++i) threads.emplace_back([this, i] { impl_->loops[i]->io.run(); });
  impl_->loops.front()->io.run();
  for (auto& t : threads) t.join();
  // Requests that were running finish their transaction; queued ones never start.
  impl_->workers.stop();
  impl_->workers.join();
  return true;
}

void WebServer::Stop() {
  if (!impl_) return;
  for (auto& loop : impl_->loops) loop->io.stop();
}

}  // namespace zv::web
