/*
 * Runs SQL against one SQLite file through a single writing connection and a pool of reading ones.
 * Write holds a mutex and wraps the callback in a transaction; Read borrows a pooled connection
 * and gives it back however the callback ends. Both callbacks reach SqliteConnection::Query, which
 * binds "$n" parameters, steps a cached prepared statement and copies all rows out. SQLite's
 * failures become DbError with a kind the caller can act on.
 */
#include "web/core/sqlite_database.h"

#include <sqlite3.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "web/core/connection_pool.h"

namespace zv::web {
namespace {

// How long a statement waits for another process's write lock before failing.
constexpr int kBusyTimeoutMs = 5000;

// The low byte is the primary code, so extended codes fall into the same kinds: 2067 (a unique
// constraint) & 0xff is 19, SQLITE_CONSTRAINT. With a handle, the message is that of its latest
// call, so this must run before anything else uses the connection.
DbError ErrorOf(sqlite3* db, int rc) {
  int primary = rc & 0xff;
  auto kind = primary == SQLITE_CONSTRAINT                    ? DbError::Kind::Constraint
              : (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) ? DbError::Kind::Unavailable
                                                                     : DbError::Kind::Other;
  return DbError(kind, std::string("sqlite: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// Opened without SQLite's own connection mutex, so one thread at a time may use it. The writer's
// mutex and the pool's lending provide for that.
class SqliteConnection final : public SqlSession {
 public:
  SqliteConnection(const std::string& path, bool fullSync) {
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still hands back a handle. Its message is copied first, then it is
      // closed here, because the destructor does not run when the constructor throws.
      DbError e = ErrorOf(db_, rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw e;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    Exec("PRAGMA journal_mode=WAL");
    Exec(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
  }
  ~SqliteConnection() override {
    // Statements go first: sqlite3_close refuses to close a connection that still has any.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  void Exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errstr(rc);
      sqlite3_free(err);
      int primary = rc & 0xff;
      throw DbError(primary == SQLITE_CONSTRAINT ? DbError::Kind::Constraint
                    : primary == SQLITE_BUSY     ? DbError::Kind::Unavailable
                                                 : DbError::Kind::Other,
                    "sqlite: " + msg);
    }
  }

  SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* stmt = Prepare(sql);
    // The statement lives on in the cache, so it is reset on every way out, exceptions included.
    // An unreset one would keep its read transaction open, and the next binding would fail.
    struct Reset {
      sqlite3_stmt* s;
      ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
      }
    } reset{stmt};
    int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
      const char* name = sqlite3_bind_parameter_name(stmt, i);
      // The number in the name picks the value, not SQLite's index, which follows first
      // appearance: in "a = $2 AND b = $1" index 1 is named "$2" and gets params[1]. A plain "?"
      // or a number beyond the list throws.
      size_t n = name && name[0] == '$' ? std::strtoul(name + 1, nullptr, 10) : 0;
      if (n == 0 || n > params.size()) throw DbError(DbError::Kind::Other, "sqlite: unbound parameter");
      const SqlValue& v = params[n - 1];
      int rc = SQLITE_OK;
      if (auto* x = std::get_if<std::int64_t>(&v)) {
        rc = sqlite3_bind_int64(stmt, i, *x);
      } else if (auto* s = std::get_if<std::string>(&v)) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        rc = sqlite3_bind_text(stmt, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
      } else {
        rc = sqlite3_bind_null(stmt, i);
      }
      if (rc != SQLITE_OK) throw ErrorOf(db_, rc);
    }
    SqlRows rows;
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) throw ErrorOf(db_, rc);
      SqlRow row;
      int cols = sqlite3_column_count(stmt);
      row.cols.reserve(cols);
      for (int c = 0; c < cols; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER: row.cols.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c))); break;
          case SQLITE_NULL: row.cols.emplace_back(nullptr); break;
          default: {
            // Text, floating-point and blob columns all arrive as strings. The length is asked for
            // after the conversion and passed on explicitly, so embedded zero bytes survive.
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row.cols.emplace_back(std::string(text ? text : "", sqlite3_column_bytes(stmt, c)));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  // Keyed by the full SQL text and kept until the connection closes. Values therefore belong in
  // parameters: SQL with values written into it would add an entry for each value.
  sqlite3_stmt* Prepare(std::string_view sql) {
    std::string key(sql);
    auto it = statements_.find(key);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                nullptr);
    if (rc != SQLITE_OK) throw ErrorOf(db_, rc);
    statements_.emplace(std::move(key), stmt);
    return stmt;
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// Commits when fn returns and rolls back when it throws; the caller sees fn's own exception.
template <class F>
void InTransaction(SqliteConnection& c, const char* begin, const F& fn) {
  c.Exec(begin);
  try {
    fn(c);
  } catch (...) {
    try {
      // SQLite has already rolled back by itself after some errors, and ROLLBACK then fails. That
      // must not replace the error that started it.
      c.Exec("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
  c.Exec("COMMIT");
}

class SqliteDatabase final : public Database {
 public:
  SqliteDatabase(const std::string& path, const DatabaseOptions& options)
      : writer_(std::make_unique<SqliteConnection>(path, options.sqliteFullSync)),
        readers_(options.poolSize, [path, options] {
          return std::make_unique<SqliteConnection>(path, options.sqliteFullSync);
        }) {}

  Dialect dialect() const override { return Dialect::Sqlite; }

  // No transaction is opened here, so two statements in one fn may see different states of the
  // data.
  void Read(const std::function<void(SqlSession&)>& fn) override {
    auto c = readers_.Acquire();
    try {
      fn(*c);
    } catch (...) {
      readers_.Release(std::move(c));
      throw;
    }
    readers_.Release(std::move(c));
  }

  void Write(const std::function<void(SqlSession&)>& fn) override {
    std::lock_guard lock(writeMutex_);
    // IMMEDIATE takes the write lock at the start, so waiting for another process happens before
    // fn has done anything. Calling Write from within fn would block on the mutex already held.
    InTransaction(*writer_, "BEGIN IMMEDIATE", fn);
  }

 private:
  std::mutex writeMutex_;
  std::unique_ptr<SqliteConnection> writer_;
  ConnectionPool<SqliteConnection> readers_;
};

}  // namespace

std::unique_ptr<Database> OpenSqliteDatabase(const std::string& path, const DatabaseOptions& options) {
  // Such a build has its mutexes compiled out, and several connections could not be used from
  // different threads.
  if (sqlite3_threadsafe() == 0) throw DbError(DbError::Kind::Other, "sqlite built without thread support");
  return std::make_unique<SqliteDatabase>(path, options);
}

}  // namespace zv::web
