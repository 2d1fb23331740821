#include "web/web_fixture.h"

#include <algorithm>

#include <httplib.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <random>

namespace zv::test {

// Runs one statement on the test server's base database.
bool PgExec(const std::string& url, const std::string& sql, std::string& error) {
  PGconn* c = PQconnectdb(url.c_str());
  bool ok = PQstatus(c) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(c, sql.c_str());
    // Only statements that return no rows count as success; a SELECT would yield PGRES_TUPLES_OK
    // and make this false.
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) error = PQerrorMessage(c);
    PQclear(r);
  } else {
    error = PQerrorMessage(c);
  }
  // A failed connection attempt still returns an object that must be released, so this runs on
  // both paths.
  PQfinish(c);
  return ok;
}


std::string BackendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

std::string EncodeQueryValue(const std::string& v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned matters: a negative char would be invalid for isalnum and would index outside kHex. A
  // space (0x20) becomes %20, and byte 0xC3 becomes %C3.
  for (unsigned char c : v) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

WebClient::WebClient(const std::string& baseUrl, const std::string& sourceAddress)
    : http_(std::make_unique<httplib::Client>(baseUrl)) {
  if (!sourceAddress.empty()) http_->set_interface(sourceAddress);
  http_->enable_server_certificate_verification(false);  // the tests' own certificate
  http_->set_connection_timeout(10, 0);
  http_->set_read_timeout(30, 0);
}

WebClient::~WebClient() = default;

void WebClient::SetTimeouts(std::chrono::seconds connect, std::chrono::seconds read) {
  http_->set_connection_timeout(connect);
  http_->set_read_timeout(read);
}

namespace {

Reply ReplyOf(const httplib::Result& res, std::string& cookie) {
  Reply r;
  if (!res) return r;
  r.status = res->status;
  r.body = res->body;
  r.setCookie = res->get_header_value("Set-Cookie");
  r.retryAfter = res->get_header_value("Retry-After");
  if (!r.setCookie.empty()) cookie = r.setCookie.substr(0, r.setCookie.find(';'));
  return r;
}

}  // namespace

Reply WebClient::GetPath(const std::string& path) {
  httplib::Headers headers;
  if (!cookie.empty()) headers.emplace("Cookie", cookie);
  return ReplyOf(http_->Get(path.c_str(), headers), cookie);
}

Reply WebClient::Post(const std::string& file, const Params& params) {
  httplib::Headers headers;
  if (!cookie.empty()) headers.emplace("Cookie", cookie);
  std::string form;
  for (const auto& [k, v] : params) form += (form.empty() ? "" : "&") + k + "=" + EncodeQueryValue(v);
  return ReplyOf(http_->Post(("/Zorvanes/WebServices/" + file).c_str(), headers, form,
                             "application/x-www-form-urlencoded"),
                 cookie);
}

Reply WebClient::Get(const std::string& file, const Params& params) {
  std::string path = "/Zorvanes/WebServices/" + file;
  char sep = '?';
  for (const auto& [k, v] : params) {
    // Only values are encoded, so keys must already be URL-safe.
    path += sep + k + "=" + EncodeQueryValue(v);
    sep = '&';
  }
  return GetPath(path);
}

std::int64_t WebClient::Login(const std::string& name, const std::string& password) {
  Reply r = Get("Login.php", {{"Username", name}, {"Password", password}});
  if (r.status != 200) return 0;
  try {
    // stoll throws when the body does not start with a number, so a textual reply ends up as 0,
    // the same result as a failed request.
    return std::stoll(r.body);
  } catch (...) {
    return 0;
  }
}

std::int64_t WebClient::SignUp(const std::string& name, const std::string& password, const std::string& email) {
  // The reply is dropped; the login that follows decides the result.
  Get("Register.php", {{"Username", name},
                       {"Password", password},
                       {"Email", email.empty() ? name + "@example.org" : email},
                       {"ReferCode", ""}});
  return Login(name, password);
}

void WebTest::SetUp() {
  ASSERT_FALSE(tmp_.path().empty());
  logPath_ = tmp_.path() + "/server.log";
  if (GetParam() == "sqlite") {
    dbUrl_ = "sqlite:" + tmp_.path() + "/zorvanes.db";
  } else {
    const char* base = std::getenv("ZV_TEST_PG_URL");
    if (!base || !*base) {
      // Skipping returns from SetUp before schema_ is set, so TearDown, which still runs, drops
      // nothing.
      GTEST_SKIP() << "ZV_TEST_PG_URL is not set: PostgreSQL was not started (run the tests through "
                      "scripts/test.sh, which starts one)";
    }
    std::random_device rd;
    // The leading letter keeps the name valid as an unquoted SQL identifier.
    schema_ = "t" + std::to_string(rd()) + std::to_string(rd());
    std::string error;
    ASSERT_TRUE(PgExec(base, "CREATE SCHEMA " + schema_, error)) << error;
    // The search_path option makes unqualified table names resolve to this test's schema; its '='
    // is written %3D because it sits inside a URL parameter value.
    std::string url = base;
    // Named after the schema, so that a test ending its own server's connections ends no other's.
    dbUrl_ = url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_ +
             "&application_name=" + schema_;
  }
  StartServer();
}

void WebTest::TearDown() {
  // Server and direct connection go first, since locks held by an open session could block DROP
  // SCHEMA.
  server_.Kill(SIGTERM);
  db_.reset();
  if (!schema_.empty()) {
    std::string error;
    PgExec(std::getenv("ZV_TEST_PG_URL"), "DROP SCHEMA " + schema_ + " CASCADE", error);
  }
}

void WebTest::StartServer(const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--db", dbUrl_, "--pwhash-cost", "min", "--log-level", "debug"};
  // Tests sign up many players from one address; the tests of the limit set their own.
  if (std::find(extra.begin(), extra.end(), "--registrations-per-hour") == extra.end()) {
    args.insert(args.end(), {"--registrations-per-hour", "100000", "--registrations-per-minute", "100000"});
  }
  // The shared test key unless the test names its own (an empty one: none).
  if (std::find(extra.begin(), extra.end(), "--server-key-file") == extra.end()) {
    for (const std::string& a : ServerKeyArgs(tmp_.path())) args.push_back(a);
  }
  args.insert(args.end(), extra.begin(), extra.end());
  ASSERT_TRUE(server_.Start(args, logPath_)) << "zorvanes-web did not start:\n" << serverLog();
}

zv::web::Database& WebTest::db() {
  // Opened on first use and kept across server restarts, so the reference stays valid until
  // TearDown.
  if (!db_) db_ = zv::web::OpenDatabase(dbUrl_, {});
  return *db_;
}

void WebTest::Fund(const std::string& userId, std::int64_t xp, std::int64_t diamonds) {
  const std::int64_t id = std::stoll(userId);
  db().Write([&](zv::web::SqlSession& s) {
    auto after = s.QueryOne("UPDATE users SET xp = xp + $2, diamonds = diamonds + $3 WHERE id = $1 RETURNING xp, diamonds",
                            {id, xp, diamonds});
    ASSERT_TRUE(after.has_value()) << "no user " << userId;
    s.Query("INSERT INTO ledger (user_id, reason, xp_delta, diamonds_delta, xp_after, diamonds_after, created_at) "
            "VALUES ($1, 'test', $2, $3, $4, $5, 0)",
            {id, xp, diamonds, after->Int(0), after->Int(1)});
  });
}

Reply WebTest::PostRecord(const std::string& body, std::int64_t time, std::string nonce, const std::string& key) {
  SeedReply r = PostMatchRecord(server_.url(), body, time, std::move(nonce), key);
  return {r.status, r.body, ""};
}

void WebTest::RecordOwnMatch(const std::string& username, const std::string& figuresJson, const std::string& matchKey) {
  const std::string body = R"({"match":")" + matchKey + R"(","redScore":1,"blueScore":0,"players":[{"user":")" +
                           username + R"(",)" + figuresJson + "}]}";
  Reply r = PostRecord(body);
  ASSERT_EQ(r.body, "Recorded") << body;
}

Reply WebTest::PlayVouchedMatch(WebClient& c, const std::string& userId, const std::string& username,
                                const zv::web::MatchFigures& f) {
  static int serial = 0;
  const Reply recorded = PostRecord(OnePlayerRecord(username, f, "match-" + username + "-" + std::to_string(++serial)));
  EXPECT_EQ(recorded.body, "Recorded");
  return c.Get("UpdateScore.php", UploadOf(userId, f));
}

}  // namespace zv::test
