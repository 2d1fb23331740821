#include "web/core/web_server.h"
#include "web/core/web_metrics.h"

#include "web/core/connection_limits.h"
#include "web/core/postgres_async_reads.h"
#include "web/core/work_lane.h"

#include <spdlog/spdlog.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <sys/socket.h>

#include <atomic>
#include <optional>
#include <thread>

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
constexpr const char* kReadyPath = "/readyz";
constexpr const char* kMetricsPath = "/metrics";
// A form in a POST body: a long feedback message, far below this.
constexpr size_t kMaxBodyBytes = 16 * 1024;
// A client refused for a full queue comes back after this.
constexpr int kBusyRetrySeconds = 2;
// A refusal for a limit or a full queue is answered after this pause: a crowd that asks
// again at once would otherwise keep the event loops busy with nothing but refusals.
constexpr std::chrono::milliseconds kRefusalPause{1000};

// The cookie goes back just for paths under the services prefix, is hidden from page scripts and
// is not sent with cross-site requests. Secure is added under TLS only, since a browser would not
// return such a cookie over plain HTTP.
std::string CookieValue(const std::string& token, bool secure, std::int64_t maxAge) {
  // An empty token with no age removes the cookie.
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

// Decodes one query component in a single pass: "a%2Bb+c" becomes "a+b c", and "%2541" becomes
// "%41", not "A". An incomplete or non-hex escape, as in "100%" or "%4", is kept as it stands.
std::string Decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      // With the loop's own step this passes the whole three-character escape.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// Returns the first cookie with exactly this name, or an empty string. The comparison starts at
// the beginning of a pair, so a longer name that merely ends the same way does not match. With a
// cookie named N, "a=1; N=abc" first compares at 0, then at 5, and returns the 3 characters from
// 7. The value is not decoded.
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

// Splits first and decodes afterwards, so an escaped "&" or "=" stays part of its value:
// "a=1&b&&c=x%26y" gives a as "1", b as empty and c as "x&y". Repeated keys are all kept, and
// entries already in `out` stay.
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
  // The 1 tells Asio to expect a single thread running this context.
  net::io_context io{1};
  std::unique_ptr<PostgresAsyncReads> reads;
};

struct WebServer::Impl {
  // Declared so that connections still queued in `loops` or the lanes go before what they use.
  Endpoints& endpoints;
  ServerOptions options;
  ConnectionLimits limits;
  WebMetrics metrics;
  std::optional<ssl::context> tls;
  std::vector<std::unique_ptr<Loop>> loops;
  // The acceptor has a thread of its own: a crowd of connections refused at once keeps it
  // busy without delaying the requests on the loops.
  net::io_context acceptIo{1};
  tcp::acceptor acceptor;
  WorkLane reads, changes, logins, signups;
  size_t nextLoop = 0;  // for the next accepted connection; touched by the acceptor's loop only
  int port = -1;

  Impl(Endpoints& e, ServerOptions o)
      : endpoints(e),
        options(std::move(o)),
        limits(options.maxConnections, options.maxConnectionsPerAddress),
        metrics(e.Files()),
        loops(MakeLoops(options)),
        acceptor(acceptIo),
        reads("reads", options.readThreads, options.maxQueuedReads),
        changes("changes", options.workers, options.maxQueuedChanges),
        logins("logins", options.loginThreads, options.maxQueuedLogins),
        signups("signups", options.signupThreads, options.maxQueuedSignups, options.signupNiceness) {}
  ~Impl() {
    StopLanes();
    for (auto& loop : loops) loop->reads.reset();  // their answers may hold connections
  }
  void StopLanes() {
    for (WorkLane* lane : {&reads, &changes, &logins, &signups}) lane->Stop();
  }
  std::string MetricsPage() {
    WebMetrics::Now now;
    now.openConnections = limits.open();
    for (WorkLane* lane : {&reads, &changes, &logins, &signups}) now.queued.emplace_back(lane->name(), lane->queued());
    return metrics.Render(now);
  }
  WorkLane& LaneOf(WorkKind kind) {
    switch (kind) {
      case WorkKind::Read: return reads;
      case WorkKind::Login: return logins;
      case WorkKind::Signup: return signups;
      case WorkKind::Change: break;
    }
    return changes;
  }

  static std::vector<std::unique_ptr<Loop>> MakeLoops(const ServerOptions& o) {
    std::vector<std::unique_ptr<Loop>> loops;
    const size_t n = std::max<size_t>(1, o.ioThreads);
    for (size_t i = 0; i < n; ++i) {
      auto loop = std::make_unique<Loop>();
      if (!o.postgresReadUrl.empty()) {
        // The read connections are shared out among the loops, at least one each.
        const size_t connections = std::max<size_t>(1, (o.postgresReadConnections + n - 1 - i) / n);
        loop->reads =
            std::make_unique<PostgresAsyncReads>(loop->io, o.postgresReadUrl, connections, o.postgresReadDeadline);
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
class Connection : public Evictable, public std::enable_shared_from_this<Connection<Stream>> {
 public:
  template <class... Args>
  Connection(WebServer::Impl& server, PostgresAsyncReads* reads, std::string address, Args&&... args)
      : server_(server),
        reads_(reads),
        address_(std::move(address)),
        stream_(std::forward<Args>(args)...),
        place_(server.limits.NewPlace()),
        retry_(stream_.get_executor()) {}
  ~Connection() override {
    place_.reset();
    server_.limits.Leave(address_);
  }

  void Start() {
    ListAsWaiting();
    if constexpr (kTls) {
      Lowest().expires_after(server_.options.headerTimeout);
      stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
        if (!ec) self->ReadHeader();
      });
    } else {
      ReadHeader();
    }
  }

  // From another thread, to make room: closes only if it still waits for a request; one
  // serving a request goes to the back of the order instead.
  void Evict() override {
    net::post(stream_.get_executor(), [self = this->shared_from_this()] {
      if (self->busy_) return self->ListAsWaiting();
      beast::error_code ignored;
      self->Lowest().socket().close(ignored);
    });
  }

 private:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  // The waiting order is kept roughly: a connection moves to its back at most once a
  // second, so that requests do not meet on the limits' lock. One found serving a request
  // when its turn comes is passed over (Evict).
  void SetBusy(bool busy) {
    busy_ = busy;
    if (!busy && std::chrono::steady_clock::now() - listedAt_ > std::chrono::seconds(1)) ListAsWaiting();
  }

  void ListAsWaiting() {
    listedAt_ = std::chrono::steady_clock::now();
    server_.limits.Waiting(*place_, this->weak_from_this());
  }

  // Between requests: wait for the first byte of the next one, then give the header its deadline.
  void WaitForRequest() {
    SetBusy(false);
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
    // A parser serves one message, so every request gets a new one. A header over the limit ends
    // in an error, which OnHeader answers with 400.
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    Lowest().expires_after(server_.options.headerTimeout);
    http::async_read_header(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      self->OnHeader(ec);
    });
  }

  static bool Ended(beast::error_code ec) {
    return ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
           ec == net::error::connection_reset || ec == net::error::operation_aborted ||
           ec == net::error::bad_descriptor;
  }

  void OnHeader(beast::error_code ec) {
    if (Ended(ec)) return Close();
    if (ec) return Refuse(http::status::bad_request, "Bad Request");
    SetBusy(true);
    const auto& req = parser_->get();
    head_ = req.method() == http::verb::head;
    post_ = req.method() == http::verb::post;
    version_ = req.version();
    keepAlive_ = req.keep_alive();
    // Every answer from here on, refusals included, is timed and counted under this request.
    started_ = std::chrono::steady_clock::now();
    request_ = WebRequest{};
    if (req.method() == http::verb::post && req.target() == server::MatchChannel::kPath) return ReadMatchRecord();
    if (req.method() != http::verb::get && !head_ && !post_) {
      return Refuse(http::status::method_not_allowed, "Method Not Allowed");
    }
    const std::string_view target(req.target().data(), req.target().size());
    if (target.size() > kMaxTargetBytes) return Refuse(http::status::uri_too_long, "URI Too Long");
    const size_t q = target.find('?');
    path_ = std::string(target.substr(0, q));
    // A GET's body would be read as the next request; it carries none.
    const bool hasBody = (parser_->content_length() && *parser_->content_length() > 0) || parser_->chunked();
    if (!post_ && hasBody) return Refuse(http::status::bad_request, "Bad Request");
    if (path_ == kHealthPath && !post_) {
      WebReply ok = Text("ok");
      return Respond(std::move(ok));
    }
    if (path_ == kReadyPath && !post_) return CheckReady();
    if (path_ == kMetricsPath && !post_) {
      WebReply page = Text(server_.MetricsPage());
      page.contentType = "text/plain; version=0.0.4; charset=utf-8";
      return Respond(std::move(page));
    }
    const std::string_view prefix(kServicesPrefix);
    if (path_.compare(0, prefix.size(), prefix) != 0) return Respond(NotFound());
    request_ = WebRequest{};
    request_.file = path_.substr(prefix.size());
    if (!server_.endpoints.Has(request_.file)) return Respond(NotFound());
    const bool changes = server_.endpoints.ChangesData(request_.file);
    if ((head_ || post_) && changes == head_) return Refuse(http::status::method_not_allowed, "Method Not Allowed");
    if (q != std::string_view::npos) ParseQuery(target.substr(q + 1), request_.query);
    auto cookie = req.find(http::field::cookie);
    if (cookie != req.end()) {
      request_.sessionToken = SessionFromCookieHeader({cookie->value().data(), cookie->value().size()});
    }
    request_.clientAddress = address_;
    started_ = std::chrono::steady_clock::now();
    request_.arrived = started_;
    if (post_) return ReadForm();
    Begin();
  }

  // A POST carries its form (a long feedback message) in the body, with a known length.
  void ReadForm() {
    const auto type = parser_->get()[http::field::content_type];
    if (!parser_->content_length() || parser_->chunked()) return Refuse(http::status::length_required, "Length Required");
    if (*parser_->content_length() > kMaxBodyBytes) return Refuse(http::status::payload_too_large, "Payload Too Large");
    if (!type.empty() && type.substr(0, 33) != "application/x-www-form-urlencoded") {
      return Refuse(http::status::unsupported_media_type, "Unsupported Media Type");
    }
    form_.emplace(std::move(*parser_));
    form_->body_limit(kMaxBodyBytes);
    Lowest().expires_after(server_.options.headerTimeout);
    http::async_read(stream_, buffer_, *form_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      if (Ended(ec)) return self->Close();
      if (ec) return self->Refuse(http::status::bad_request, "Bad Request");
      // After the query's own values: the first of repeated keys counts.
      ParseQuery(self->form_->get().body(), self->request_.query);
      self->form_.reset();
      self->Begin();
    });
  }

  void Begin() {
    Lowest().expires_never();  // the endpoint may wait for the database; the write has its own deadline
    request_.screened = true;
    const WorkKind kind = server_.endpoints.KindOf(request_.file);
    WorkLane& lane = server_.LaneOf(kind);
    // A full queue refuses before the limits count the request: a client told to come
    // back has not used its turn.
    if (!(reads_ && kind == WorkKind::Read) && lane.full()) return RefuseBusy();
    if (auto refused = server_.endpoints.Screen(request_)) return RefuseLater(std::move(*refused));
    if (reads_) {
      if (auto planned = server_.endpoints.Plan(request_)) return RunPlanned(std::move(*planned));
    }
    // A read is one statement that waits for no lock; changes may wait for locks and hashes.
    if (server_.options.readsOnEventLoop && kind == WorkKind::Read) {
      WebReply reply = server_.endpoints.Handle(request_);
      Log(reply);
      return Respond(std::move(reply));
    }
    WatchForHangUp();
    Queue(lane);
  }

  // While the request waits, a client that hangs up is noticed, so its work never starts.
  void WatchForHangUp() {
    gone_ = std::make_shared<std::atomic<bool>>(false);
    Lowest().socket().async_wait(tcp::socket::wait_read, [gone = gone_, self = this->shared_from_this()](
                                                              beast::error_code ec) {
      if (ec) return;  // closed or cancelled: ours
      char byte;
      // Nothing to read at a readable socket: the client closed it. Data is a pipelined
      // request, which stays in the socket for later.
      const ssize_t n = ::recv(self->Lowest().socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) gone->store(true);
    });
  }

  void Queue(WorkLane& lane) {
    const auto queuedAt = std::chrono::steady_clock::now();
    const bool queued = lane.TryPost([self = this->shared_from_this(), gone = gone_, queuedAt] {
      if (gone->load() || std::chrono::steady_clock::now() - queuedAt > self->server_.options.maxQueueWait) {
        return net::post(self->stream_.get_executor(), [self] { self->Close(); });
      }
      WebReply reply = self->server_.endpoints.Handle(self->request_);
      net::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable { self->Finish(std::move(reply)); });
    });
    if (!queued) RefuseBusy();
  }

  void RefuseBusy() {
    WebReply busy = Text("Service Unavailable");
    busy.status = 503;
    busy.retryAfterSeconds = kBusyRetrySeconds;
    RefuseLater(std::move(busy));
  }

  void RefuseLater(WebReply reply) {
    Log(reply);
    retry_.expires_after(kRefusalPause);
    retry_.async_wait([self = this->shared_from_this(), reply = std::move(reply)](beast::error_code ec) mutable {
      if (ec) return self->Close();
      self->Respond(std::move(reply));
    });
  }

  void Finish(WebReply reply) {
    if (reply.again.count() > 0) {
      // Asked to come back (a login behind checks in progress): a timer, not a thread, waits.
      retry_.expires_after(reply.again);
      return retry_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
        if (ec) return self->Close();
        self->Queue(self->server_.LaneOf(self->server_.endpoints.KindOf(self->request_.file)));
      });
    }
    Log(reply);
    Respond(std::move(reply));
  }

  // The database answers within a short deadline, or the server is not ready.
  void CheckReady() {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    retry_.expires_after(server_.options.readyDeadline);
    retry_.async_wait([self = this->shared_from_this(), answered](beast::error_code ec) {
      if (ec || answered->exchange(true)) return;
      self->Respond(NotReady());
    });
    auto done = [self = this->shared_from_this(), answered](bool ok) {
      net::post(self->stream_.get_executor(), [self, answered, ok] {
        if (answered->exchange(true)) return;
        self->retry_.cancel();
        self->Respond(ok ? Text("ready") : NotReady());
      });
    };
    SqlStatement probe{"SELECT 1", {}};
    if (reads_) {
      return reads_->Submit(std::move(probe), [done](SqlRows, std::exception_ptr error) { done(!error); });
    }
    if (!server_.reads.TryPost([this, self = this->shared_from_this(), done, probe] {
          try {
            server_.endpoints.Probe(probe);
            done(true);
          } catch (...) {
            done(false);
          }
        })) {
      done(false);
    }
  }

  static WebReply NotReady() {
    WebReply r = Text("not ready");
    r.status = 503;
    r.retryAfterSeconds = kBusyRetrySeconds;
    return r;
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
      const bool queued = self->server_.changes.TryPost([self, request = std::move(request)] {
        WebReply reply = self->server_.endpoints.MatchRecord(request);
        net::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable {
          self->Log(reply);
          self->Respond(std::move(reply));
        });
      });
      if (!queued) self->RefuseBusy();
    });
  }

  // A read endpoint's statement goes out from the loop; its answer comes back to it.
  void RunPlanned(Planned planned) {
    if (auto* now = std::get_if<WebReply>(&planned)) {
      Log(*now);
      return Respond(std::move(*now));
    }
    auto plan = std::make_shared<ReadPlan>(std::get<ReadPlan>(std::move(planned)));
    reads_->Submit(plan->statement, [self = this->shared_from_this(), plan](SqlRows rows, std::exception_ptr error) {
      WebReply reply = error ? self->server_.endpoints.Failed(self->request_, error)
                             : self->server_.endpoints.Complete(self->request_, *plan, rows);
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
    const char* method = post_ ? "POST" : head_ ? "HEAD" : "GET";
    // The path only: query strings carry passwords.
    if (reply.userId) {
      spdlog::debug("{} {} {} user={} {}us", method, path_, reply.status, *reply.userId, us);
    } else {
      spdlog::debug("{} {} {} {}us", method, path_, reply.status, us);
    }
  }

  // Answers and closes: what follows on this connection cannot be trusted to be a request.
  void Refuse(http::status status, const char* text) {
    // Set before Respond, which both announces it in the header and checks it after the write.
    keepAlive_ = false;
    WebReply r = Text(text);
    r.status = static_cast<int>(status);
    Respond(std::move(r));
  }

  void Respond(WebReply reply) {
    busy_ = true;  // writing: not to be evicted
    server_.metrics.Record(request_.file.empty() ? std::string_view("other") : std::string_view(request_.file),
                           reply.status,
                           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started_));
    res_ = {};
    res_.version(version_ ? version_ : 11);
    res_.result(static_cast<unsigned>(reply.status));
    res_.set(http::field::content_type, reply.contentType);
    res_.set(http::field::cache_control, "no-store");
    if (!reply.newSessionToken.empty()) {
      res_.set(http::field::set_cookie,
               CookieValue(reply.newSessionToken, server_.secure(), server_.options.sessionSeconds));
    } else if (reply.endSession) {
      res_.set(http::field::set_cookie, CookieValue("", server_.secure(), 0));
    }
    if (reply.retryAfterSeconds > 0) res_.set(http::field::retry_after, std::to_string(reply.retryAfterSeconds));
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
    retry_.cancel();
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
  std::unique_ptr<ConnectionLimits::Place> place_;
  net::steady_timer retry_;  // a login's next try, /readyz's deadline
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::request_parser<http::string_body>> form_;
  WebRequest request_;
  std::shared_ptr<std::atomic<bool>> gone_;
  std::optional<http::request_parser<http::string_body>> recordParser_;
  Response res_;
  std::string path_;
  unsigned version_ = 11;
  bool head_ = false, post_ = false;
  bool keepAlive_ = true;
  bool busy_ = false;  // serving a request: kept when room is needed
  std::chrono::steady_clock::time_point listedAt_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

// Keeps one accept pending at a time. The loop is chosen beforehand because the socket is created
// on its context: with 3 loops the sockets go to 0, 1, 2, 0 and so on, refused ones included.
void WebServer::Impl::Accept() {
  Loop& loop = *loops[nextLoop];
  nextLoop = (nextLoop + 1) % loops.size();
  acceptor.async_accept(loop.io, [this, &loop](beast::error_code ec, tcp::socket socket) {
    // Not calling Accept again is what ends the chain when the acceptor is shut.
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) {
      beast::error_code e;
      auto peer = socket.remote_endpoint(e);
      std::string address = e ? std::string() : peer.address().to_string();
      // The place taken here passes to the Connection created below, whose destructor returns it.
      // A peer address that cannot be read means that the client has already gone.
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
    // Reached after a refusal or an error as well, so one bad connection does not end accepting.
    Accept();
  });
}

WebServer::WebServer(Endpoints& endpoints, ServerOptions options)
    : impl_(std::make_unique<Impl>(endpoints, std::move(options))) {}

// Stop does not wait, so Run must have returned on its thread before the server is destroyed.
WebServer::~WebServer() { Stop(); }

bool WebServer::secure() const { return impl_->secure(); }

// Meaningful after Bind only, as the port is -1 until then.
std::string WebServer::url() const {
  return std::string(secure() ? "https://" : "http://") + impl_->options.host + ":" + std::to_string(impl_->port);
}

// Returns the port actually bound, or -1. With both a certificate and a key set the server speaks
// TLS alone, and a file that cannot be loaded fails the call instead of falling back to plain
// HTTP.
int WebServer::Bind() {
  auto& o = impl_->options;
  if (!o.tlsCert.empty() && !o.tlsKey.empty()) {
    try {
      ssl::context ctx(ssl::context::tls_server);
      ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
      ctx.use_certificate_chain_file(o.tlsCert);
      ctx.use_private_key_file(o.tlsKey, ssl::context::pem);
      // Stored only when both files have loaded, so `tls` never holds a half-configured context.
      impl_->tls.emplace(std::move(ctx));
    } catch (const std::exception& e) {
      spdlog::error("cannot load TLS certificate {} / key {}: {}", o.tlsCert, o.tlsKey, e.what());
      return -1;
    }
  }
  beast::error_code ec;
  // Accepts numeric addresses and "localhost"; other names are not looked up and give -1.
  auto address = net::ip::make_address(o.host == "localhost" ? "127.0.0.1" : o.host, ec);
  if (ec) return -1;
  tcp::endpoint endpoint(address, static_cast<unsigned short>(o.port));
  auto& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  // Lets a restarted server bind again while connections of the previous run linger in TIME_WAIT.
  // Each step runs only if those before it succeeded, so `ec` keeps the first error.
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    spdlog::error("cannot listen on {}:{}: {}", o.host, o.port, ec.message());
    return -1;
  }
  // Asked from the socket because port 0 lets the system choose one.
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
  for (auto& loop : impl_->loops) threads.emplace_back([&io = loop->io] { io.run(); });
  impl_->acceptIo.run();
  for (auto& loop : impl_->loops) loop->io.stop();  // the acceptor ended on its own (Stop() stops all)
  for (auto& t : threads) t.join();
  // Requests that were running finish their transaction; queued ones never start.
  impl_->StopLanes();
  return true;
}

void WebServer::Stop() {
  if (!impl_) return;
  impl_->acceptIo.stop();
  for (auto& loop : impl_->loops) loop->io.stop();
}

}  // namespace zv::web
