#include "web/core/database.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <thread>

#include "web/core/postgres_database.h"
#include "web/core/sqlite_database.h"

namespace zv::web {

size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

size_t DefaultPostgresReadConnections() { return std::clamp<size_t>(UsableCores() / 2, 2, 16); }

std::int64_t SqlRow::Int(size_t i) const {
  const SqlValue& v = cols.at(i);
  if (auto* n = std::get_if<std::int64_t>(&v)) return *n;
  if (auto* s = std::get_if<std::string>(&v)) {
    std::int64_t out = 0;
    auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), out);
    // The whole text must parse: "12" gives 12, while "12a" leaves p short of the end and throws.
    if (ec == std::errc() && p == s->data() + s->size()) return out;
    throw DbError(DbError::Kind::Other, "column " + std::to_string(i) + " is not an integer");
  }
  // NULL reads as 0; a caller that must tell them apart asks IsNull().
  return 0;
}

std::string SqlRow::Text(size_t i) const {
  const SqlValue& v = cols.at(i);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  return {};
}

std::unique_ptr<Database> OpenDatabase(const std::string& url, const DatabaseOptions& options) {
  // Cuts the 7 characters of "sqlite:", so sqlite:a.db opens a.db.
  if (url.rfind("sqlite:", 0) == 0) return OpenSqliteDatabase(url.substr(7), options);
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    return OpenPostgresDatabase(url, options);
  }
  throw DbError(DbError::Kind::Other, "unknown database address (expected sqlite:PATH or postgresql://...)");
}

}  // namespace zv::web
