#include "web/core/postgres_async_reads.h"

#include <libpq-fe.h>
#include <spdlog/spdlog.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/strand.hpp>
#include <deque>
#include <optional>
#include <unordered_map>

#include "web/core/postgres_values.h"

namespace zv::web {

namespace net = boost::asio;

class PostgresAsyncReads::Lane {
 public:
  Lane(net::io_context& io, std::string url) : io_(io), strand_(net::make_strand(io)), url_(std::move(url)) {}
  ~Lane() { Close(); }

  void Submit(SqlStatement statement, Done done) {
    net::post(strand_, [this, e = Entry{std::move(statement), std::move(done), {}, nullptr, false}]() mutable { Send(std::move(e)); });
  }

 private:
  struct Entry {
    SqlStatement statement;
    Done done;  // empty for a PREPARE sent ahead of its first use
    SqlRows rows;
    std::exception_ptr error;
    bool retried = false;
  };

  static std::exception_ptr Error(DbError::Kind kind, const std::string& what) {
    return std::make_exception_ptr(DbError(kind, "postgresql: " + what));
  }

  bool Connect() {
    conn_ = PQconnectdb(url_.c_str());  // rare: at the first read and after a failure
    if (PQstatus(conn_) != CONNECTION_OK || PQsetnonblocking(conn_, 1) != 0 || PQenterPipelineMode(conn_) != 1) {
      connectError_ = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      return false;
    }
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    socket_.emplace(io_, PQsocket(conn_));
    return true;
  }

  void Close() {
    if (socket_) {
      socket_->release();  // libpq owns the descriptor
      socket_.reset();
    }
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
    reading_ = writing_ = false;
  }

  void Send(Entry e) {
    if (!conn_ && !Connect()) {
      e.done({}, Error(DbError::Kind::Unavailable, connectError_));
      return;
    }
    PgParams p = BindPg(e.statement.params);
    const std::string key = PgStatementKey(e.statement.sql, p.types);
    auto it = prepared_.find(key);
    bool sent = true;
    if (it == prepared_.end()) {
      const std::string name = "za" + std::to_string(prepared_.size());
      sent = PQsendPrepare(conn_, name.c_str(), e.statement.sql.c_str(), static_cast<int>(p.types.size()),
                           p.types.data()) == 1 &&
             PQpipelineSync(conn_) == 1;
      if (sent) pending_.push_back(Entry{{}, {}, {}, nullptr, false});
      it = prepared_.emplace(key, name).first;
    }
    sent = sent && PQsendQueryPrepared(conn_, it->second.c_str(), static_cast<int>(p.values.size()),
                                       p.values.data(), nullptr, nullptr, 0) == 1 &&
           PQpipelineSync(conn_) == 1;
    pending_.push_back(std::move(e));
    if (!sent) return Fail(PQerrorMessage(conn_));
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
                          Drain();
                          if (conn_) Flush();
                        }));
  }

  // Each statement answers with its result, a NULL, then the result of its own SYNC, so an
  // error ends only that statement.
  void Drain() {
    while (conn_ && !pending_.empty() && !PQisBusy(conn_)) {
      PGresult* r = PQgetResult(conn_);
      if (!r) continue;
      ResultGuard g{r};
      Entry& front = pending_.front();
      switch (PQresultStatus(r)) {
        case PGRES_PIPELINE_SYNC: {
          Entry done = std::move(front);
          pending_.pop_front();
          if (done.done) done.done(std::move(done.rows), done.error);
          break;
        }
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK: front.rows = PgRows(r); break;
        default: front.error = Error(DbError::Kind::Other, PQresultErrorMessage(r));
      }
    }
    if (conn_ && PQstatus(conn_) != CONNECTION_OK) Fail(PQerrorMessage(conn_));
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
        e.rows.clear();
        e.error = nullptr;
        Send(std::move(e));
      }
    }
  }

  net::io_context& io_;
  net::strand<net::io_context::executor_type> strand_;
  std::string url_;
  PGconn* conn_ = nullptr;
  std::string connectError_;
  std::optional<net::posix::stream_descriptor> socket_;
  std::deque<Entry> pending_;
  std::unordered_map<std::string, std::string> prepared_;
  bool reading_ = false, writing_ = false;
};

PostgresAsyncReads::PostgresAsyncReads(net::io_context& io, std::string url, size_t connections) {
  for (size_t i = 0; i < std::max<size_t>(1, connections); ++i) lanes_.push_back(std::make_unique<Lane>(io, url));
}

PostgresAsyncReads::~PostgresAsyncReads() = default;

void PostgresAsyncReads::Submit(SqlStatement statement, Done done) {
  lanes_[next_++ % lanes_.size()]->Submit(std::move(statement), std::move(done));
}

}  // namespace zv::web
