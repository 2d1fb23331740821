// The HTTP client against the real zorvanes-web: results on the main thread, awaited by
// a routine, the session cookie kept and sent back, errors as text.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/http/http_client.h"
#include "web/server_process.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

using game::UrlType;
using game::WebServices;

// Drives the HTTP client against a server process started in a temporary folder, with addresses
// built by the web services helpers. Replies are handed over while the app steps, so a test must
// keep stepping frames until its future or routine is done; blocking on a future without stepping
// would never finish. Host is an empty component that gives a routine something to run on. The
// cookie jar test at the end needs no server and passes header text straight in.
struct Host : Component {};

class HttpClientTest : public ::testing::Test {
 public:
  HttpClientTest() : app(test_support::QuietApp()), scope(app) {}
  // Extra arguments go after the defaults, which is how the HTTPS test adds its certificate and
  // key. Call this before building any address, since addresses start from the running server's.
  // If the start fails, the server's log is printed with the failure.
  void StartServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--db", "sqlite:" + tmp.path() + "/web.db", "--pwhash-cost", "min"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(server.Start(args, tmp.path() + "/server.log")) << test::ReadFile(tmp.path() + "/server.log");
  }
  std::string Url(UrlType t) { return WebServices::FetchUrl(server.url(), static_cast<int>(t)); }
  // The ampersand in the name is deliberate: unescaped, it would end the Username value at "tom"
  // and begin another parameter called "jerry".
  std::string RegisterUrl() {
    return WebServices::WithQuery(
        Url(UrlType::RegisterUser),
        {{"Username", "tom&jerry"}, {"Password", "secret1"}, {"Email", "t@example.org"}, {"ReferCode", ""}});
  }
  std::string LoginUrl() {
    return WebServices::WithQuery(Url(UrlType::LoginUser), {{"Username", "tom&jerry"}, {"Password", "secret1"}});
  }
  std::string DetailsUrl(std::int64_t id) { return WebServices::WithQuery(Url(UrlType::UserDetails), {{"UserID", id}}); }
  // Steps frames until the future is ready (bounded in wall time).
  HttpResult Await(const Future<HttpResult>& f) {
    // A steady clock keeps the 20-second limit independent of changes to the system time. The
    // short sleep between frames leaves the server and the transfer time to make progress.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!f.ready() && std::chrono::steady_clock::now() < deadline) {
      app.Step(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(f.ready());
    // On a timeout the caller gets a default result, so get() is not called on a future that is
    // not ready.
    return f.ready() ? f.get() : HttpResult{};
  }

  // Members are destroyed in reverse order: the app and its client go first, then the server, and
  // last the folder that holds the server's database and log.
  test::TempDir tmp;
  test::ServerProcess server;
  App app;
  AppScope scope;
};

TEST_F(HttpClientTest, ResultsArriveOnTheMainThreadAtFrameBegin) {
  StartServer();
  auto& http = app.Service<HttpClient>();
  auto f = http.Get(WebServices::WithQuery(Url(UrlType::CurrentVersion), {{"Platform", "Android"}}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the reply is in by now
  EXPECT_FALSE(f.ready()) << "nothing is delivered between frames";
  app.Step(1.0 / 60.0);
  ASSERT_TRUE(f.ready());
  EXPECT_EQ(f.get().text, "4.0");
  EXPECT_TRUE(f.get().ok());
  // Delivering the reply also takes the request out of the in-flight count.
  EXPECT_EQ(http.inFlight(), 0u);
}

TEST_F(HttpClientTest, RoutineLogsInAndTheSessionCookieIsSentBack) {
  StartServer();
  auto* host = app.scene().CreateObject("host")->AddComponent<Host>();
  std::vector<std::string> replies;
  bool done = false;
  // The test, the list and the flag are passed as parameters, not captured. A coroutine keeps its
  // parameters in its own frame, while captures live in the lambda object, which is gone once this
  // statement ends, before the first reply resumes the routine. The references stay valid because
  // the routine is stepped only while this test is running.
  host->StartRoutine([](HttpClientTest& t, std::vector<std::string>& out, bool& finished) -> Routine {
    auto& http = t.app.Service<HttpClient>();
    HttpResult r = co_await http.Get(t.RegisterUrl());
    out.push_back(r.text);
    r = co_await http.Get(t.LoginUrl());
    out.push_back(r.text);
    // A successful login replies with the user's id as plain text. Anything else becomes id 0
    // here, and the check on replies[1] below then reports the text itself.
    r = co_await http.Get(t.DetailsUrl(WebServices::ParseInt(r.text).value_or(0)));
    out.push_back(r.ok() ? r.text : r.error);
    finished = true;
  }(*this, replies, done));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // There is no single future to wait for, so this loop steps until the routine sets its flag,
  // within the same limit as Await.
  while (!done && std::chrono::steady_clock::now() < deadline) {
    app.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(done);
  ASSERT_EQ(replies.size(), 3u);
  // The result is the position of the matching status in the list, so 0 means the first entry.
  EXPECT_EQ(WebServices::MatchStatus(replies[0], {"Registered Successfully"}), 0);
  EXPECT_TRUE(WebServices::ParseInt(replies[1]).has_value()) << replies[1];
  auto rows = WebServices::ReadRows(replies[2]);
  ASSERT_TRUE(rows) << replies[2];
  EXPECT_EQ((*rows)[0].Get("Username"), "tom&jerry") << "the \"&\" arrived inside one value";
}

// 4,000 bytes of Cyrillic feedback percent-encode to 12 KB: over the request line's limit as a
// GET, within it as a POST's form.
TEST_F(HttpClientTest, ALongFormGoesAsAPostBody) {
  StartServer();
  auto& http = app.Service<HttpClient>();
  ASSERT_EQ(WebServices::MatchStatus(Await(http.Get(RegisterUrl())).text, {"Registered Successfully"}), 0);
  const auto id = WebServices::ParseInt(Await(http.Get(LoginUrl())).text);
  ASSERT_TRUE(id);
  std::string message;
  while (message.size() < 4000) message += "\u0436";  // ж, two bytes
  const std::string url = WebServices::WithQuery(Url(UrlType::FeedBack),
                                                 {{"UserID", *id}, {"Mail", "t@example.org"}, {"Message", message}});
  ASSERT_GT(url.size(), WebServices::kLongestGetAddress);

  HttpResult asGet = Await(http.Get(url));
  EXPECT_EQ(asGet.status, 414) << "as a GET the address is too long: " << asGet.error;
  HttpResult submitted = Await(WebServices::Submit(url));
  EXPECT_TRUE(submitted.ok()) << submitted.error;
  EXPECT_EQ(WebServices::Trim(submitted.text), "Message Sent Successfully");

  // A short one stays a GET, which every endpoint takes.
  HttpResult version = Await(WebServices::Submit(WebServices::WithQuery(Url(UrlType::CurrentVersion),
                                                                        {{"Platform", "Android"}})));
  EXPECT_EQ(version.text, "4.0");
}

TEST_F(HttpClientTest, HttpAndTransportErrorsAreText) {
  StartServer();
  auto& http = app.Service<HttpClient>();
  // Nobody has logged in, so there is no session cookie to send and the server refuses. The status
  // line becomes the error text.
  HttpResult refused = Await(http.Get(WebServices::WithQuery(Url(UrlType::UserDetails), {{"UserID", std::int64_t{1}}})));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.error, "HTTP/1.1 403 Forbidden");

  // The port is noted before the server is stopped, so the next request goes to an address where
  // nothing answers. With no HTTP reply at all the status stays 0, which tells this failure apart
  // from a 403.
  const int port = server.port();
  server.Kill(SIGTERM);
  HttpResult gone = Await(http.Get("http://127.0.0.1:" + std::to_string(port) + "/Zorvanes/WebServices/Login.php"));
  EXPECT_FALSE(gone.ok());
  EXPECT_EQ(gone.status, 0);
  WebServices::LogRequestError(app.log(), "UserLogin_LoginUser", gone.error);
  EXPECT_TRUE(app.log().Contains("UserLogin_LoginUser Error : " + gone.error));
  // A scheme the client does not serve also comes back as a failed result through the future.
  EXPECT_FALSE(Await(http.Get("ftp://nowhere/")).ok());
}

TEST_F(HttpClientTest, HttpsKeepsTheSecureCookie) {
  const std::string cert = tmp.path() + "/cert.pem", key = tmp.path() + "/key.pem";
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                          " -out " + cert + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl is not available to make a test certificate";
  StartServer({"--tls-cert", cert, "--tls-key", key});
  auto& http = app.Service<HttpClient>();
  HttpClientSettings s;
  s.caFile = cert;  // trust exactly the test's own certificate
  http.Configure(s);
  const std::string base = server.url();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. It
  // makes sure that the rest really runs over TLS.
  ASSERT_EQ(base.rfind("https://", 0), 0u);
  auto url = [&](UrlType t) { return WebServices::FetchUrl(base, static_cast<int>(t)); };
  EXPECT_EQ(Await(http.Get(WebServices::WithQuery(url(UrlType::RegisterUser),
                                                  {{"Username", "Sec"}, {"Password", "secret1"}, {"Email", "s@x.org"}})))
                .text,
            "Registered Successfully");
  HttpResult login =
      Await(http.Get(WebServices::WithQuery(url(UrlType::LoginUser), {{"Username", "Sec"}, {"Password", "secret1"}})));
  ASSERT_TRUE(login.ok()) << login.error;
  // The last argument says whether the connection is secure. The details request below succeeds
  // over HTTPS, which shows that the cookie was stored and that the empty header here is not just
  // an empty jar.
  EXPECT_FALSE(http.cookies().HeaderFor("127.0.0.1", "/Zorvanes/WebServices/UserDetails.php", false).size())
      << "a Secure cookie never goes over plain HTTP";
  HttpResult details = Await(http.Get(WebServices::WithQuery(url(UrlType::UserDetails), {{"UserID", *WebServices::ParseInt(login.text)}})));
  EXPECT_TRUE(details.ok()) << details.error;
}

// Stores cookies from raw header values and checks which come back for a given host, path and
// connection. Order matters, as the steps build on what is already in the jar.
TEST(CookieJar, PathSecureAndRemoval) {
  CookieJar jar;
  jar.Store("h", "ZvSession=abc; Path=/Zorvanes/WebServices/; Max-Age=100; HttpOnly; SameSite=Strict");
  // Without a Path attribute this cookie goes to both paths tried below, while ZvSession is
  // limited to its own folder.
  jar.Store("h", "theme=dark");
  EXPECT_EQ(jar.HeaderFor("h", "/Zorvanes/WebServices/Login.php", false), "ZvSession=abc; theme=dark");
  EXPECT_EQ(jar.HeaderFor("h", "/other", false), "theme=dark");
  EXPECT_EQ(jar.HeaderFor("other-host", "/Zorvanes/WebServices/Login.php", false), "");
  // Same host, name and path, so the value is replaced and not sent twice.
  jar.Store("h", "ZvSession=def; Path=/Zorvanes/WebServices/");
  EXPECT_EQ(jar.HeaderFor("h", "/Zorvanes/WebServices/x", false), "ZvSession=def; theme=dark") << "replaced";
  // A Max-Age of 0 deletes the cookie. ZvSession does not apply to "/", so an empty header there
  // proves that theme is gone.
  jar.Store("h", "theme=; Max-Age=0");
  EXPECT_EQ(jar.HeaderFor("h", "/", false), "");
  jar.Store("h", "s=1; Secure");
  EXPECT_EQ(jar.HeaderFor("h", "/", false), "");
  EXPECT_EQ(jar.HeaderFor("h", "/", true), "s=1");
}

}  // namespace
}  // namespace zv
