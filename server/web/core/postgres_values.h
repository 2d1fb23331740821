#pragma once
// Parameters and rows between SqlValue and libpq's text format.
#include <libpq-fe.h>

#include <string>
#include <vector>

#include "web/core/database.h"

namespace zv::web {

inline constexpr Oid kInt8Oid = 20;
inline constexpr Oid kTextOid = 25;

struct ResultGuard {
  PGresult* r;
  ~ResultGuard() { PQclear(r); }
};

// Text values and type ids of `params`, as libpq takes them.
struct PgParams {
  std::vector<std::string> texts;
  std::vector<const char*> values;
  std::vector<Oid> types;
};

inline PgParams BindPg(const std::vector<SqlValue>& params) {
  PgParams b{std::vector<std::string>(params.size()), std::vector<const char*>(params.size()),
             std::vector<Oid>(params.size())};
  for (size_t i = 0; i < params.size(); ++i) {
    if (auto* n = std::get_if<std::int64_t>(&params[i])) {
      b.texts[i] = std::to_string(*n);
      b.values[i] = b.texts[i].c_str();
      b.types[i] = kInt8Oid;
    } else if (auto* s = std::get_if<std::string>(&params[i])) {
      b.values[i] = s->c_str();
      b.types[i] = kTextOid;
    } else {
      b.values[i] = nullptr;
      b.types[i] = 0;  // let the server infer the column's type
    }
  }
  return b;
}

inline SqlRows PgRows(PGresult* result) {
  SqlRows rows;
  int n = PQntuples(result), cols = PQnfields(result);
  rows.reserve(n);
  for (int r = 0; r < n; ++r) {
    SqlRow row;
    row.cols.reserve(cols);
    for (int c = 0; c < cols; ++c) {
      if (PQgetisnull(result, r, c)) {
        row.cols.emplace_back(nullptr);
      } else {
        row.cols.emplace_back(std::string(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// A server that does not answer the connect is given up after this long, unless the
// address says otherwise.
inline constexpr const char* kConnectTimeoutSeconds = "3";

// libpq's keywords and values for `url`, with the connect timeout as a default the
// address may override (later values win).
struct PgConnectParams {
  explicit PgConnectParams(const std::string& url) : url_(url) {}
  const char* const* keywords() const { return keywords_; }
  const char* const* values() {
    values_[1] = url_.c_str();
    return values_;
  }

 private:
  std::string url_;
  const char* keywords_[3] = {"connect_timeout", "dbname", nullptr};
  const char* values_[3] = {kConnectTimeoutSeconds, nullptr, nullptr};
};

// The prepared-statement key: one plan per statement text and parameter type list.
inline std::string PgStatementKey(std::string_view sql, const std::vector<Oid>& types) {
  std::string key(sql);
  for (Oid t : types) key += t == kInt8Oid ? 'i' : t == kTextOid ? 't' : 'n';
  return key;
}

}  // namespace zv::web
