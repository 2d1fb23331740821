#pragma once
// A fresh zorvanes-web per test, on SQLite in a temporary folder or on a fresh schema
// of the PostgreSQL server that the test script started (ZV_TEST_PG_URL).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "web/backend_seed.h"
#include "web/core/catalogue.h"
#include "web/core/database.h"
#include "web/server_process.h"

namespace httplib {
class Client;
}

namespace zv::test {

using Params = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  int status = 0;  // 0: no answer
  std::string body;
  std::string setCookie;
  std::string retryAfter;
};

// One player's HTTP client with its own cookie jar.
class WebClient {
 public:
  // `sourceAddress` (127.x.y.z) is the client address the server sees.
  explicit WebClient(const std::string& baseUrl, const std::string& sourceAddress = "");
  ~WebClient();
  // A client of a queued burst waits longer than one player would.
  void SetTimeouts(std::chrono::seconds connect, std::chrono::seconds read);
  Reply Get(const std::string& file, const Params& params = {});
  Reply GetPath(const std::string& pathAndQuery);
  // The values as a form in the body of a POST.
  Reply Post(const std::string& file, const Params& params);
  // Registers (ignoring "already exists") and logs in; returns the user id.
  std::int64_t SignUp(const std::string& name, const std::string& password = "secret1",
                      const std::string& email = "");
  std::int64_t Login(const std::string& name, const std::string& password);
  std::string cookie;  // "ZvSession=..." as the server set it

 private:
  std::unique_ptr<httplib::Client> http_;
};

std::string EncodeQueryValue(const std::string& v);

class WebTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // (Re)starts the server on the same database; extra arguments are appended.
  void StartServer(const std::vector<std::string>& extra = {});
  std::unique_ptr<WebClient> NewClient(const std::string& sourceAddress = "") {
    return std::make_unique<WebClient>(server_.url(), sourceAddress);
  }
  // Direct access to the database the server uses.
  zv::web::Database& db();
  // Experience and diamonds put straight into the account with a ledger row, as a vouched
  // match pays them: the currency update only pays rewards, a score upload only a record.
  void Fund(const std::string& userId, std::int64_t xp, std::int64_t diamonds);
  // A room server's match record posted to the internal channel, signed with the test key
  // (`time` 0: now; an empty `nonce`: a fresh one).
  Reply PostRecord(const std::string& body, std::int64_t time = 0, std::string nonce = "",
                   const std::string& key = kTestServerKey);
  // A one-player record of `username`'s match, recorded.
  void RecordOwnMatch(const std::string& username, const std::string& figuresJson, const std::string& matchKey);
  // `username`'s match with these figures recorded, then the player's own upload of them
  // (experience and diamonds by the server's rules); the upload's reply.
  Reply PlayVouchedMatch(WebClient& c, const std::string& userId, const std::string& username,
                         const zv::web::MatchFigures& f);

  std::string serverLog() const { return ReadFile(logPath_); }

  TempDir tmp_;
  ServerProcess server_;
  std::string dbUrl_;
  std::string logPath_;
  std::string schema_;  // PostgreSQL only
  std::unique_ptr<zv::web::Database> db_;
};

std::string BackendName(const ::testing::TestParamInfo<std::string>& info);

// Runs one statement on a PostgreSQL database (the test server's base one in the tests).
bool PgExec(const std::string& url, const std::string& sql, std::string& error);

}  // namespace zv::test

#define ZV_WEB_BACKENDS(Suite) \
  INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values("sqlite", "postgresql"), ::zv::test::BackendName)
