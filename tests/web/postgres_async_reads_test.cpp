// Statements sent together from the event loop: each answers with its own rows or its
// own error, whatever else travels in the same batch.
#include "web/core/postgres_async_reads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace zv::test {
namespace {

using zv::web::SqlRows;
using zv::web::SqlStatement;

struct Case {
  SqlStatement statement;
  std::string rows;  // the first column of each row joined by ",", or "error: " and a part of its message
};

std::string Show(const SqlRows& rows) {
  std::string out;
  for (const auto& r : rows) out += (out.empty() ? "" : ",") + (r.IsNull(0) ? std::string("NULL") : r.Text(0));
  return out;
}

TEST(PostgresAsyncReads, EachStatementOfABatchGetsItsOwnAnswer) {
  const char* url = std::getenv("ZV_TEST_PG_URL");
  if (!url || !*url) GTEST_SKIP() << "ZV_TEST_PG_URL is not set";
  using I = std::int64_t;
  const std::vector<Case> cases = {
      {{"SELECT $1::int8 * 2", {I{21}}}, "42"},
      {{"SELECT 10 / $1::int8", {I{0}}}, "error: division by zero"},  // fails while running
      {{"SELECT $1::int8 * 2", {I{5}}}, "10"},       // after the failure, in the same batch
      {{"SELECT no_such_column", {}}, "error: no_such_column"},  // fails to prepare
      {{"SELECT 10 / $1::int8", {I{5}}}, "2"},       // the statement that failed before, with a good value
      {{"SELECT x FROM generate_series(1, $1::int8) x", {I{3}}}, "1,2,3"},
      {{"SELECT $1::text", {std::string("it's")}}, "it's"},
      {{"SELECT $1::text IS NULL", {nullptr}}, "t"},
  };
  boost::asio::io_context io;
  web::PostgresAsyncReads reads(io, url, 1);  // one connection: every statement in one batch
  // Twice: the second round reuses the prepared statements and prepares the broken one anew.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> got(cases.size(), "no answer");
    size_t answered = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      reads.Submit(cases[i].statement, [&, i](SqlRows rows, std::exception_ptr error) {
        got[i] = Show(rows);
        if (error) {
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& e) {
            got[i] = std::string("error: ") + e.what();
          }
        }
        ++answered;
      });
    }
    io.restart();  // the loop stops whenever it runs out of work
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answered < cases.size() && std::chrono::steady_clock::now() < deadline) {
      io.run_one_for(std::chrono::milliseconds(100));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
      const std::string& want = cases[i].rows;
      if (want.rfind("error: ", 0) == 0) {
        EXPECT_EQ(got[i].rfind("error: ", 0), 0u) << "round " << round << ": " << cases[i].statement.sql << " gave " << got[i];
        EXPECT_NE(got[i].find(want.substr(7)), std::string::npos) << "round " << round << ": " << got[i];
      } else {
        EXPECT_EQ(got[i], want) << "round " << round << ": " << cases[i].statement.sql;
      }
    }
  }
}

}  // namespace
}  // namespace zv::test
