// Web nodes that start together on one new database: every one comes up, and the schema is
// made once.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "web/core/database.h"
#include "web/core/schema.h"
#include "web/web_fixture.h"

namespace zv::test {
namespace {

class MigrationTest : public WebTest {};

TEST_P(MigrationTest, NodesStartingTogetherOnANewDatabaseAllComeUp) {
  constexpr int kNodes = 6;
  std::string url;
  std::string fresh;
  if (GetParam() == "sqlite") {
    url = "sqlite:" + tmp_.path() + "/fresh.db";
  } else {
    fresh = schema_ + "f";
    std::string error;
    ASSERT_TRUE(PgExec(std::getenv("ZV_TEST_PG_URL"), "CREATE SCHEMA " + fresh, error)) << error;
    url = dbUrl_;
    auto at = url.find(schema_);
    while (at != std::string::npos) {
      url.replace(at, schema_.size(), fresh);
      at = url.find(schema_, at + fresh.size());
    }
  }
  ServerProcess nodes[kNodes];
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kNodes; ++i) {
    threads.emplace_back([&, i] {
      std::vector<std::string> args = {"--db", url, "--pwhash-cost", "min"};
      if (nodes[i].Start(args, tmp_.path() + "/node" + std::to_string(i) + ".log")) ++started;
    });
  }
  for (auto& t : threads) t.join();
  std::string logs;
  for (int i = 0; i < kNodes; ++i) logs += ReadFile(tmp_.path() + "/node" + std::to_string(i) + ".log");
  EXPECT_EQ(started.load(), kNodes) << logs;

  auto db = zv::web::OpenDatabase(url, {});
  db->Read([&](zv::web::SqlSession& s) {
    auto row = s.QueryOne("SELECT COUNT(*), COUNT(DISTINCT version) FROM schema_version");
    ASSERT_TRUE(row);
    EXPECT_GT(row->Int(0), 0);
    EXPECT_EQ(row->Int(0), row->Int(1)) << "a migration was recorded twice";
  });
  for (auto& n : nodes) n.Kill(SIGTERM);
  db.reset();
  if (!fresh.empty()) {
    std::string error;
    PgExec(std::getenv("ZV_TEST_PG_URL"), "DROP SCHEMA " + fresh + " CASCADE", error);
  }
}

ZV_WEB_BACKENDS(MigrationTest);

}  // namespace
}  // namespace zv::test
