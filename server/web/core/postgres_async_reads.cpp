#include "web/core/postgres_async_reads.h"

#include <libpq-fe.h>
#include <spdlog/spdlog.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "web/core/postgres_values.h"

namespace zv::web {

namespace net = boost::asio;

class PostgresAsyncReads::Lane {
 public:
  Lane(net::io_context& io, std::string url, std::chrono::milliseconds deadline)
      : io_(io), strand_(net::make_strand(io)), url_(std::move(url)), deadline_(deadline), timer_(strand_) {}
  ~Lane() { Close(); }

  void Submit(SqlStatement statement, Done done) {
    net::post(strand_, [this, e = Entry{std::move(statement), std::move(done)}]() mutable { Send(std::move(e)); });
  }

 private:
  struct Entry {
    SqlStatement statement;
    Done done;  // empty for a PREPARE sent ahead of its first use, and for a SYNC
    bool retried = false;
    bool sync = false;
    std::string preparedKey;  // of a PREPARE, forgotten when it fails
    std::exception_ptr prepareError;  // the reason its PREPARE failed: the statement is not sent again
  };

  static std::exception_ptr Error(DbError::Kind kind, const std::string& what) {
    return std::make_exception_ptr(DbError(kind, "postgresql: " + what));
  }

  // Starts a connect that never blocks the loop: libpq's polling, driven by the socket.
  // Statements arriving meanwhile wait for it.
  void Connect() {
    PgConnectParams params(url_);
    conn_ = PQconnectStartParams(params.keywords(), params.values(), 1);
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD || PQsetnonblocking(conn_, 1) != 0) {
      return ConnectFailed(conn_ ? PQerrorMessage(conn_) : "out of memory");
    }
    connecting_ = true;
    Progress();
    ContinueConnect(PGRES_POLLING_WRITING);
  }

  void ContinueConnect(PostgresPollingStatusType status) {
    if (status == PGRES_POLLING_OK) {
      if (PQenterPipelineMode(conn_) != 1) return ConnectFailed(PQerrorMessage(conn_));
      PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
      connecting_ = false;
      std::deque<Entry> waiting;
      waiting.swap(waiting_);
      for (auto& e : waiting) Send(std::move(e));
      return;
    }
    if (status == PGRES_POLLING_FAILED) return ConnectFailed(PQerrorMessage(conn_));
    // The socket may change between polls (another address of the host is tried).
    if (socket_ && socket_->native_handle() != PQsocket(conn_)) {
      socket_->release();
      socket_.reset();
    }
    if (!socket_) socket_.emplace(io_, PQsocket(conn_));
    const auto what = status == PGRES_POLLING_READING ? net::posix::stream_descriptor::wait_read
                                                      : net::posix::stream_descriptor::wait_write;
    socket_->async_wait(what, net::bind_executor(strand_, [this, c = conn_](boost::system::error_code ec) {
                          if (ec || conn_ != c || !connecting_) return;
                          ContinueConnect(PQconnectPoll(conn_));
                        }));
  }

  void ConnectFailed(const std::string& why) {
    Close();
    std::deque<Entry> waiting;
    waiting.swap(waiting_);
    for (auto& e : waiting) {
      if (e.done) e.done({}, Error(DbError::Kind::Unavailable, why));
    }
  }

  // The lane's progress: the connect's start, the first statement sent to an idle
  // connection, each answer. A watchdog ticking while there is something to wait for
  // fails what waits once nothing came for the deadline; answers only note the time.
  void Progress() {
    since_ = std::chrono::steady_clock::now();
    if (ticking_) return;
    ticking_ = true;
    timer_.expires_after(std::max<std::chrono::milliseconds>(deadline_ / 5, std::chrono::milliseconds(1)));
    timer_.async_wait(net::bind_executor(strand_, [this](boost::system::error_code ec) {
      ticking_ = false;
      if (ec) return;
      const bool waiting = connecting_ || (conn_ && !pending_.empty());
      if (!waiting) return;
      if (std::chrono::steady_clock::now() - since_ >= deadline_) {
        if (connecting_) return ConnectFailed("no answer to the connect within the deadline");
        return Abandon("no answer within the deadline");
      }
      const auto since = since_;
      Progress();
      since_ = since;  // the tick itself is no progress
    }));
  }

  void Close() {
    if (socket_) {
      socket_->release();  // libpq owns the descriptor
      socket_.reset();
    }
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
    reading_ = writing_ = syncQueued_ = connecting_ = false;
  }

  // Statements of every request that reached the lane meanwhile share one SYNC, so
  // PostgreSQL answers them in one transaction start, one commit and one write.
  void Send(Entry e) {
    if (!conn_ || connecting_) {
      if (!e.done) return;  // a SYNC or PREPARE of the lost connection
      waiting_.push_back(std::move(e));
      if (!conn_) Connect();
      return;
    }
    if (pending_.empty()) Progress();
    PgParams p = BindPg(e.statement.params);
    std::string key = PgStatementKey(e.statement.sql, p.types);
    auto it = prepared_.find(key);
    bool sent = true;
    if (it == prepared_.end()) {
      const std::string name = "za" + std::to_string(nextName_++);
      sent = PQsendPrepare(conn_, name.c_str(), e.statement.sql.c_str(), static_cast<int>(p.types.size()),
                           p.types.data()) == 1;
      it = prepared_.emplace(key, name).first;
      Entry prepare;
      prepare.preparedKey = std::move(key);
      pending_.push_back(std::move(prepare));
    }
    sent = sent && PQsendQueryPrepared(conn_, it->second.c_str(), static_cast<int>(p.values.size()),
                                       p.values.data(), nullptr, nullptr, 0) == 1;
    pending_.push_back(std::move(e));
    if (!sent) return Fail(PQerrorMessage(conn_));
    if (!syncQueued_) {
      syncQueued_ = true;
      net::post(strand_, [this] { EndBatch(); });
    }
  }

  void EndBatch() {
    if (!syncQueued_ || !conn_) return;  // the connection failed and was closed meanwhile
    syncQueued_ = false;
    if (PQpipelineSync(conn_) != 1) return Fail(PQerrorMessage(conn_));
    Entry sync;
    sync.sync = true;
    pending_.push_back(std::move(sync));
    Flush();
  }

  void Flush() {
    const int r = PQflush(conn_);
    if (r < 0) return Fail(PQerrorMessage(conn_));
    if (r == 1 && !writing_) {
      writing_ = true;
      socket_->async_wait(net::posix::stream_descriptor::wait_write,
                          net::bind_executor(strand_, [this, s = socket_->native_handle()](boost::system::error_code ec) {
                            if (ec || !conn_ || PQsocket(conn_) != s) return;
                            writing_ = false;
                            Flush();
                          }));
    }
    WaitForAnswers();
  }

  void WaitForAnswers() {
    if (reading_ || pending_.empty()) return;
    reading_ = true;
    socket_->async_wait(net::posix::stream_descriptor::wait_read,
                        net::bind_executor(strand_, [this, s = socket_->native_handle()](boost::system::error_code ec) {
                          if (ec || !conn_ || PQsocket(conn_) != s) return;
                          reading_ = false;
                          if (PQconsumeInput(conn_) != 1) return Fail(PQerrorMessage(conn_));
                          since_ = std::chrono::steady_clock::now();
                          Drain();
                          if (conn_) Flush();
                        }));
  }

  // A FATAL error (the server shutting down, the backend terminated) ends the connection:
  // it says nothing of the statement it arrived for.
  static bool EndsSession(const PGresult* r) {
    const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
    return severity && (std::string_view(severity) == "FATAL" || std::string_view(severity) == "PANIC");
  }

  // Each statement answers with one result and a NULL, each SYNC with its own result.
  // After an error the statements up to the SYNC are skipped: those go again.
  void Drain() {
    std::vector<Entry> skipped;
    while (conn_ && !pending_.empty() && !PQisBusy(conn_)) {
      PGresult* r = PQgetResult(conn_);
      if (!r) continue;
      ResultGuard g{r};
      const ExecStatusType status = PQresultStatus(r);
      if (EndsSession(r)) return Fail(PQresultErrorMessage(r));  // the statement goes again
      Entry e = std::move(pending_.front());
      pending_.pop_front();
      if (e.sync) continue;
      const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
      if (!e.done) {
        if (ok) continue;
        prepared_.erase(e.preparedKey);
        // Its statement follows it; a PREPARE that was only skipped goes again with it.
        if (status != PGRES_PIPELINE_ABORTED && !pending_.empty()) {
          pending_.front().prepareError = Error(DbError::Kind::Other, PQresultErrorMessage(r));
        }
      } else if (e.prepareError) {
        e.done({}, e.prepareError);
      } else if (status == PGRES_PIPELINE_ABORTED) {
        skipped.push_back(std::move(e));
      } else if (ok) {
        e.done(PgRows(r), nullptr);
      } else {
        e.done({}, Error(DbError::Kind::Other, PQresultErrorMessage(r)));
      }
    }
    if (conn_ && PQstatus(conn_) != CONNECTION_OK) return Fail(PQerrorMessage(conn_));
    for (auto& e : skipped) Send(std::move(e));
  }

  // A silent server: what waits fails now, nothing goes again on it.
  void Abandon(const std::string& why) {
    spdlog::warn("postgresql read connection abandoned: {}", why);
    std::deque<Entry> lost;
    lost.swap(pending_);
    Close();
    for (auto& e : lost) {
      if (e.done) e.done({}, Error(DbError::Kind::Unavailable, why));
    }
  }

  // The connection broke (the server restarted or ended it): reads are safe to send again,
  // once, on a new connection.
  void Fail(const std::string& why) {
    spdlog::debug("postgresql read connection lost: {}", why);
    std::deque<Entry> lost;
    lost.swap(pending_);
    Close();
    for (auto& e : lost) {
      if (!e.done) continue;
      if (e.retried) {
        e.done({}, Error(DbError::Kind::Unavailable, why));
      } else {
        e.retried = true;
        Send(std::move(e));
      }
    }
  }

  net::io_context& io_;
  net::strand<net::io_context::executor_type> strand_;
  std::string url_;
  std::chrono::milliseconds deadline_;
  net::steady_timer timer_;
  std::chrono::steady_clock::time_point since_;
  bool ticking_ = false;
  PGconn* conn_ = nullptr;
  bool connecting_ = false;
  std::optional<net::posix::stream_descriptor> socket_;
  std::deque<Entry> pending_;
  std::deque<Entry> waiting_;  // for the connect
  std::unordered_map<std::string, std::string> prepared_;
  size_t nextName_ = 0;  // names stay unique when a failed PREPARE is forgotten
  bool reading_ = false, writing_ = false, syncQueued_ = false;
};

PostgresAsyncReads::PostgresAsyncReads(net::io_context& io, std::string url, size_t connections,
                                       std::chrono::milliseconds deadline) {
  for (size_t i = 0; i < std::max<size_t>(1, connections); ++i) {
    lanes_.push_back(std::make_unique<Lane>(io, url, deadline));
  }
}

PostgresAsyncReads::~PostgresAsyncReads() = default;

void PostgresAsyncReads::Submit(SqlStatement statement, Done done) {
  lanes_[next_++ % lanes_.size()]->Submit(std::move(statement), std::move(done));
}

}  // namespace zv::web
