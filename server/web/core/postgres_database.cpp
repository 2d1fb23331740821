#include "web/core/postgres_database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <unordered_map>

#include <cerrno>

#include "web/core/connection_pool.h"
#include "web/core/postgres_values.h"

namespace zv::web {
namespace {


// A statement (or a row lock it waits for) that takes longer than this ends the
// connection: a silent server must not hold a thread, and with it its request, for ever.
constexpr std::chrono::milliseconds kStatementDeadline{10000};

class PostgresConnection final : public SqlSession {
 public:
  explicit PostgresConnection(const std::string& url) {
    PgConnectParams params(url);
    conn_ = PQconnectdbParams(params.keywords(), params.values(), 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      throw DbError(DbError::Kind::Unavailable, "postgresql: " + msg);
    }
    // CREATE ... IF NOT EXISTS talks on stderr otherwise.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  bool healthy() const { return !dropped_ && PQstatus(conn_) == CONNECTION_OK; }
  // A statement got no answer in time: trying again would only wait as long once more.
  bool timedOut() const { return timedOut_; }
  // Statements sent since the pool lent the connection out.
  int statements = 0;

  void Exec(const char* sql) {
    ++statements;
    if (PQsendQuery(conn_, sql) != 1) Check(nullptr);
    ResultGuard g{LastResult()};
    Check(g.r);
  }

  SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params) override {
    PgParams b = BindPg(params);
    ++statements;
    const std::string& name = Prepare(sql, b.types);
    if (PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(params.size()), b.values.data(), nullptr, nullptr,
                            0) != 1) {
      Check(nullptr);
    }
    ResultGuard g{LastResult()};
    Check(g.r);
    return PgRows(g.r);
  }

  // Sends each statement without waiting, then reads the answers in order: one round trip
  // and one wake-up of the server process for the whole batch. Fills `out` and `errors`.
  void Pipeline(const std::vector<std::pair<std::string_view, const std::vector<SqlValue>*>>& statements,
                std::vector<SqlRows>& out, std::vector<std::exception_ptr>& errors) {
    std::vector<PgParams> bound;
    std::vector<const std::string*> names;
    for (const auto& [sql, params] : statements) {
      bound.push_back(BindPg(*params));
      names.push_back(&Prepare(sql, bound.back().types));  // outside the pipeline, once per statement
    }
    if (PQenterPipelineMode(conn_) != 1) Check(nullptr);
    for (size_t i = 0; i < statements.size(); ++i) {
      if (PQsendQueryPrepared(conn_, names[i]->c_str(), static_cast<int>(bound[i].values.size()),
                              bound[i].values.data(), nullptr, nullptr, 0) != 1) {
        Check(nullptr);
      }
    }
    if (PQpipelineSync(conn_) != 1) Check(nullptr);
    out.assign(statements.size(), {});
    errors.assign(statements.size(), nullptr);
    for (size_t i = 0; i < statements.size(); ++i) {
      ResultGuard g{NextResult()};
      if (!g.r) Check(nullptr);  // the connection went away
      if (PQresultStatus(g.r) == PGRES_TUPLES_OK || PQresultStatus(g.r) == PGRES_COMMAND_OK) {
        out[i] = PgRows(g.r);
      } else {
        try {
          Check(g.r);
        } catch (...) {
          errors[i] = std::current_exception();
          if (!healthy()) throw;
        }
      }
      ResultGuard end{NextResult()};  // the NULL after each statement's result
    }
    for (;;) {
      ResultGuard g{NextResult()};
      if (!g.r) Check(nullptr);
      if (PQresultStatus(g.r) == PGRES_PIPELINE_SYNC) break;
    }
    PQexitPipelineMode(conn_);
  }

 private:
  const std::string& Prepare(std::string_view sql, const std::vector<Oid>& types) {
    std::string key = PgStatementKey(sql, types);
    auto it = prepared_.find(key);
    if (it != prepared_.end()) return it->second;
    std::string name = "zv" + std::to_string(prepared_.size());
    if (PQsendPrepare(conn_, name.c_str(), std::string(sql).c_str(), static_cast<int>(types.size()),
                      types.data()) != 1) {
      Check(nullptr);
    }
    ResultGuard g{LastResult()};
    Check(g.r);
    return prepared_.emplace(std::move(key), std::move(name)).first->second;
  }

  // The next result, waiting at most the statement deadline for it; a silent server ends
  // the connection (it is in an unknown state) and throws.
  PGresult* NextResult() {
    const auto giveUp = std::chrono::steady_clock::now() + kStatementDeadline;
    while (PQisBusy(conn_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
      pollfd p{PQsocket(conn_), POLLIN, 0};
      const int n = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
      if (n == 0) {
        dropped_ = timedOut_ = true;
        throw DbError(DbError::Kind::Unavailable, "postgresql: no answer within the deadline");
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || PQconsumeInput(conn_) != 1) break;  // PQgetResult reports the broken connection
    }
    return PQgetResult(conn_);
  }

  // What PQexec returns: the last result of the command.
  PGresult* LastResult() {
    PGresult* last = nullptr;
    while (PGresult* r = NextResult()) {
      PQclear(last);
      last = r;
      const auto status = PQresultStatus(r);
      if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || PQstatus(conn_) == CONNECTION_BAD) break;
    }
    return last;
  }

  void Check(PGresult* r) {
    auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = PQerrorMessage(conn_);
    DbError::Kind kind = DbError::Kind::Other;
    // A server shutting down or ending the session says so before it closes the socket.
    const std::string_view code = state ? state : "";
    if (code.substr(0, 2) == "08" || code == "57P01" || code == "57P02" || code == "57P03") dropped_ = true;
    if (!healthy()) {
      kind = DbError::Kind::Unavailable;
    } else if (state && state[0] == '2' && state[1] == '3') {
      kind = DbError::Kind::Constraint;
    } else if (state && (std::string_view(state) == "40001" || std::string_view(state) == "40P01")) {
      kind = DbError::Kind::Unavailable;
    }
    throw DbError(kind, "postgresql: " + msg);
  }

  PGconn* conn_ = nullptr;
  bool dropped_ = false, timedOut_ = false;
  std::unordered_map<std::string, std::string> prepared_;
};

// Concurrent single-statement reads share a few connections: the first caller to find a
// lane idle leads, sends everything queued there in one pipeline and hands each caller its
// rows; the others wait. Under load a batch holds many reads, so each costs the database a
// fraction of a round trip and a wake-up instead of one each.
class ReadLanes {
 public:
  ReadLanes(std::string url, size_t lanes) : url_(std::move(url)), lanes_(lanes ? lanes : 1) {}

  SqlRows Run(std::string_view sql, const std::vector<SqlValue>& params) {
    Item item{sql, &params, {}, nullptr, false};
    Lane& lane = lanes_[next_++ % lanes_.size()];
    std::unique_lock lock(lane.mutex);
    lane.queue.push_back(&item);
    while (!item.done) {
      if (lane.leading) {
        lane.finished.wait(lock);
        continue;
      }
      lane.leading = true;
      const size_t n = std::min(lane.queue.size(), kMaxBatch);
      std::vector<Item*> batch(lane.queue.begin(), lane.queue.begin() + static_cast<std::ptrdiff_t>(n));
      lane.queue.erase(lane.queue.begin(), lane.queue.begin() + static_cast<std::ptrdiff_t>(n));
      lock.unlock();
      Execute(lane, batch);
      lock.lock();
      for (Item* b : batch) b->done = true;
      lane.leading = false;
      lane.finished.notify_all();
    }
    if (item.error) std::rethrow_exception(item.error);
    return std::move(item.rows);
  }

 private:
  // Enough to fill a round trip; more would make the first caller of a batch wait long.
  static constexpr size_t kMaxBatch = 64;
  struct Item {
    std::string_view sql;
    const std::vector<SqlValue>* params;
    SqlRows rows;
    std::exception_ptr error;
    bool done = false;
  };
  struct Lane {
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<Item*> queue;
    bool leading = false;
    std::unique_ptr<PostgresConnection> conn;  // used by the leader only
  };

  void Execute(Lane& lane, const std::vector<Item*>& batch) {
    std::vector<std::pair<std::string_view, const std::vector<SqlValue>*>> statements;
    for (Item* i : batch) statements.emplace_back(i->sql, i->params);
    std::vector<SqlRows> rows;
    std::vector<std::exception_ptr> errors;
    // A connection the server dropped while idle fails at once: the batch goes again on a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (!lane.conn || !lane.conn->healthy()) lane.conn = std::make_unique<PostgresConnection>(url_);
        lane.conn->Pipeline(statements, rows, errors);
        for (size_t k = 0; k < batch.size(); ++k) {
          batch[k]->rows = std::move(rows[k]);
          batch[k]->error = errors[k];
        }
        return;
      } catch (...) {
        const bool silent = lane.conn && lane.conn->timedOut();
        lane.conn.reset();  // in an unknown state
        if (attempt == 1 || silent) {
          for (Item* i : batch) i->error = std::current_exception();
          return;
        }
      }
    }
  }

  std::string url_;
  std::vector<Lane> lanes_;
  std::atomic<size_t> next_{0};
};

class PostgresDatabase final : public Database {
 public:
  PostgresDatabase(const std::string& url, const DatabaseOptions& options)
      : poolSize_(options.poolSize),
        pool_(options.poolSize, [url] { return std::make_unique<PostgresConnection>(url); }),
        reads_(url, options.postgresReadConnections) {
    // Fail at start-up, not at the first request, when the server is unreachable.
    pool_.Release(pool_.Acquire());
  }

  Dialect dialect() const override { return Dialect::Postgres; }
  SqlRows ReadStatement(std::string_view sql, const std::vector<SqlValue>& params) override {
    return reads_.Run(sql, params);
  }

  void Read(const std::function<void(SqlSession&)>& fn) override { Run(false, fn); }
  void Write(const std::function<void(SqlSession&)>& fn) override { Run(true, fn); }

 private:
  void Run(bool transaction, const std::function<void(SqlSession&)>& fn) {
    // Each retry drops one dead connection, so the pool bounds the retries.
    for (size_t attempt = 0;; ++attempt) {
      auto c = pool_.Acquire();
      c->statements = 0;
      try {
        if (transaction) c->Exec("BEGIN");
        fn(*c);
        if (transaction) c->Exec("COMMIT");
        pool_.Release(std::move(c));
        return;
      } catch (...) {
        const bool broken = !c->healthy();
        // A pooled connection that the server dropped while it was idle (a restart) fails
        // its first statement; nothing ran yet, so it runs again on another connection.
        const bool retry = broken && !c->timedOut() && c->statements == 1 && attempt <= poolSize_;
        if (transaction && !broken) {
          try {
            c->Exec("ROLLBACK");
          } catch (...) {
          }
        }
        pool_.Release(broken ? nullptr : std::move(c));
        if (!retry) throw;
      }
    }
  }

  size_t poolSize_;
  ConnectionPool<PostgresConnection> pool_;
  ReadLanes reads_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgresDatabase(const std::string& url, const DatabaseOptions& options) {
  return std::make_unique<PostgresDatabase>(url, options);
}

}  // namespace zv::web
