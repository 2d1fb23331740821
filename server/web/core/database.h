#pragma once
// The storage interface: a pool of connections to one SQL database. Statements use
// $1..$n placeholders on every backend and always bind their values.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zv::web {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

class DbError : public std::runtime_error {
 public:
  enum class Kind { Other, Constraint, Unavailable };
  DbError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct SqlRow {
  std::vector<SqlValue> cols;
  bool IsNull(size_t i) const { return std::holds_alternative<std::nullptr_t>(cols.at(i)); }
  std::int64_t Int(size_t i) const;
  std::string Text(size_t i) const;
};
using SqlRows = std::vector<SqlRow>;

struct SqlStatement {
  std::string sql;
  std::vector<SqlValue> params;
};

// One borrowed connection inside a transaction.
class SqlSession {
 public:
  virtual ~SqlSession() = default;
  virtual SqlRows Query(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
  std::optional<SqlRow> QueryOne(std::string_view sql, const std::vector<SqlValue>& params = {}) {
    SqlRows rows = Query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  }
};

enum class Dialect { Sqlite, Postgres };

class Database {
 public:
  virtual ~Database() = default;
  virtual Dialect dialect() const = 0;
  // Runs `fn` on a pooled connection without a transaction: each statement sees the
  // data committed when it starts (no round trips for BEGIN and COMMIT on reads).
  virtual void Read(const std::function<void(SqlSession&)>& fn) = 0;
  // Runs `fn` in a write transaction: committed when fn returns, rolled back when it
  // throws. Write transactions on one user's row are serialised by the backend.
  virtual void Write(const std::function<void(SqlSession&)>& fn) = 0;
  // One read statement. PostgreSQL sends the statements of concurrent callers together,
  // one round trip for all (see postgres_database.cpp); elsewhere it is Read() of one Query.
  virtual SqlRows ReadStatement(std::string_view sql, const std::vector<SqlValue>& params) {
    SqlRows rows;
    Read([&](SqlSession& s) { rows = s.Query(sql, params); });
    return rows;
  }
};

// The cores this process may run on (its affinity: a server pinned to two cores has two).
size_t UsableCores();
// Connections for the single-statement reads of PostgreSQL: two batches in flight keep
// it busy while the other's answers are read; each more lets one more slow read run
// beside the rest, but splits the batches. Half the usable cores, at least 2, at most 16.
size_t DefaultPostgresReadConnections();

struct DatabaseOptions {
  size_t poolSize = 32;        // connections per process: one per concurrent request of a 32-connection load
  bool sqliteFullSync = true;  // fsync at every commit, so an answered change survives power loss
  size_t postgresReadConnections = DefaultPostgresReadConnections();
};

// "sqlite:path/to/file.db", "postgresql://..." or "postgres://...". Throws DbError.
std::unique_ptr<Database> OpenDatabase(const std::string& url, const DatabaseOptions& options);

}  // namespace zv::web
