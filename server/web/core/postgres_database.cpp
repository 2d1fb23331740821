#include "web/core/postgres_database.h"

#include <libpq-fe.h>

#include <unordered_map>

#include "web/core/connection_pool.h"

namespace zv::web {
namespace {

constexpr Oid kInt8Oid = 20;
constexpr Oid kTextOid = 25;

struct ResultGuard {
  PGresult* r;
  ~ResultGuard() { PQclear(r); }
};

class PostgresConnection final : public SqlSession {
 public:
  explicit PostgresConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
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
  // Statements sent since the pool lent the connection out.
  int statements = 0;

  void Exec(const char* sql) {
    ++statements;
    ResultGuard g{PQexec(conn_, sql)};
    Check(g.r);
  }

  SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params) override {
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size());
    std::vector<Oid> types(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      if (auto* n = std::get_if<std::int64_t>(&params[i])) {
        texts[i] = std::to_string(*n);
        values[i] = texts[i].c_str();
        types[i] = kInt8Oid;
      } else if (auto* s = std::get_if<std::string>(&params[i])) {
        values[i] = s->c_str();
        types[i] = kTextOid;
      } else {
        values[i] = nullptr;
        types[i] = 0;  // let the server infer the column's type
      }
    }
    ++statements;
    const std::string& name = Prepare(sql, types);
    ResultGuard g{PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(), nullptr,
                                 nullptr, 0)};
    Check(g.r);
    SqlRows rows;
    int n = PQntuples(g.r), cols = PQnfields(g.r);
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
      SqlRow row;
      row.cols.reserve(cols);
      for (int c = 0; c < cols; ++c) {
        if (PQgetisnull(g.r, r, c)) {
          row.cols.emplace_back(nullptr);
        } else {
          row.cols.emplace_back(std::string(PQgetvalue(g.r, r, c), PQgetlength(g.r, r, c)));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  const std::string& Prepare(std::string_view sql, const std::vector<Oid>& types) {
    std::string key(sql);
    for (Oid t : types) key += t == kInt8Oid ? 'i' : t == kTextOid ? 't' : 'n';  // one plan per parameter type list
    auto it = prepared_.find(key);
    if (it != prepared_.end()) return it->second;
    std::string name = "zv" + std::to_string(prepared_.size());
    ResultGuard g{PQprepare(conn_, name.c_str(), std::string(sql).c_str(), static_cast<int>(types.size()),
                            types.data())};
    Check(g.r);
    return prepared_.emplace(std::move(key), std::move(name)).first->second;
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

  PGconn* conn_;
  bool dropped_ = false;
  std::unordered_map<std::string, std::string> prepared_;
};

class PostgresDatabase final : public Database {
 public:
  PostgresDatabase(const std::string& url, const DatabaseOptions& options)
      : poolSize_(options.poolSize), pool_(options.poolSize, [url] { return std::make_unique<PostgresConnection>(url); }) {
    // Fail at start-up, not at the first request, when the server is unreachable.
    pool_.Release(pool_.Acquire());
  }

  Dialect dialect() const override { return Dialect::Postgres; }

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
        const bool retry = broken && c->statements == 1 && attempt <= poolSize_;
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
};

}  // namespace

std::unique_ptr<Database> OpenPostgresDatabase(const std::string& url, const DatabaseOptions& options) {
  return std::make_unique<PostgresDatabase>(url, options);
}

}  // namespace zv::web
