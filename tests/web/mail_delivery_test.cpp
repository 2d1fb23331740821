// Recovery mail leaving the real server over SMTP: delivery, retries, refusals, and a
// mail server that hangs while the players keep being served.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include "web/fake_smtp_server.h"
#include "web/web_fixture.h"

namespace zv::test {
namespace {

constexpr const char* kFrom = "noreply@zorvanes.test";
// The server is given the name of this variable, not the password itself, so the password stays
// off its command line.
constexpr const char* kPasswordEnv = "ZV_TEST_SMTP_PASSWORD";
constexpr const char* kSmtpPassword = "smtp-Secret-771";

// One queued mail as the database has it. With both `sent` and `failed` false it is still waiting
// for delivery.
struct OutboxRow {
  std::string to, body, lastError;
  std::int64_t attempts = 0;
  bool sent = false, failed = false;
};

// Polls every 20 ms. The predicate is tried before the clock is looked at, so it runs at least
// once even with a zero timeout; false means the time ran out.
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Gives an empty string when no password is found. The \r is optional, so it reads both a message
// received over SMTP, with CRLF, and a body straight from the outbox, with a bare \n.
std::string NewPassword(const std::string& message) {
  std::smatch m;
  if (!std::regex_search(message, m, std::regex("password is: ([A-Za-z0-9]{10})\r?\n"))) return {};
  return m[1];
}

// The value of the first header with that name, or an empty string. The name must start a line, so
// "To" does not match inside "Reply-To". It goes into the expression unescaped and so must hold no
// regex characters. The value is group 2, as group 1 is the line start.
std::string Header(const std::string& message, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(message, m, std::regex("(^|\r\n)" + name + ": ([^\r\n]*)\r\n"))) return {};
  return m[2];
}

// Counts attempts, not deliveries: a recipient the server refused is counted too.
int RcptCount(const std::vector<SmtpSessionLog>& sessions, const std::string& to) {
  int n = 0;
  for (const auto& s : sessions) {
    for (const auto& c : s.commands) n += c == "RCPT TO:<" + to + ">";
  }
  return n;
}

// Pairs the real server with a fake mail server in the test process. The tests script the fake
// one, restart the real one against it, and then compare what arrived with what the outbox table
// says.
class MailDeliveryTest : public WebTest {
 protected:
  // Restarts the server delivering to the fake mail server.
  void StartWithSmtp(std::vector<std::string> extra = {}) {
    server_.Kill(SIGTERM);
    // A retry delay of one second keeps the tests that wait for a further attempt short.
    std::vector<std::string> args = {"--smtp-host", "127.0.0.1", "--smtp-port",          std::to_string(smtp_.port()),
                                     "--smtp-from", kFrom,       "--smtp-retry-seconds", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    StartServer(args);
  }

  // Reads the table directly, in order of id, so at(0) is the mail queued first. The CASE
  // expressions turn the nullable times into 0 or 1. On an empty table at(0) throws.
  std::vector<OutboxRow> Outbox() {
    std::vector<OutboxRow> rows;
    db().Read([&](zv::web::SqlSession& s) {
      for (const auto& r : s.Query("SELECT to_address, body, last_error, attempts, "
                                   "CASE WHEN sent_at IS NULL THEN 0 ELSE 1 END, "
                                   "CASE WHEN failed_at IS NULL THEN 0 ELSE 1 END FROM outbox ORDER BY id")) {
        rows.push_back({r.Text(0), r.Text(1), r.Text(2), r.Int(3), r.Int(4) != 0, r.Int(5) != 0});
      }
    });
    return rows;
  }

  // The answer to the player is the same whatever becomes of the mail; the tests with a hanging or
  // unreachable mail server expect it too.
  void Recover(const std::string& email) {
    EXPECT_EQ(NewClient()->Get("ForgotPassword.php", {{"Email", email}}).body,
              "Password has been sent to your registered email");
  }

  FakeSmtpServer smtp_;
};

TEST_P(MailDeliveryTest, RecoveryMailArrivesAndItsPasswordLogsIn) {
  // Set before the restart, because a process gets its environment when it is started.
  ASSERT_EQ(setenv(kPasswordEnv, kSmtpPassword, 1), 0);
  StartWithSmtp({"--smtp-user", "mailer", "--smtp-password-env", kPasswordEnv});
  auto c = NewClient();
  const std::int64_t id = c->SignUp("Jack", "oldpass1", "jack@example.org");
  ASSERT_GT(id, 0);
  Recover("jack@example.org");

  ASSERT_TRUE(smtp_.WaitFor([](auto& s) { return !s.empty() && s.back().delivered; })) << serverLog();
  const auto mail = smtp_.delivered().at(0);
  EXPECT_TRUE(mail.Sent("RCPT TO:<jack@example.org>"));
  EXPECT_TRUE(mail.Sent(std::string("MAIL FROM:<") + kFrom + ">"));
  EXPECT_EQ(mail.authUser, "mailer");
  EXPECT_EQ(mail.authPassword, kSmtpPassword);
  const std::string message = mail.Message();
  EXPECT_EQ(Header(message, "To"), "jack@example.org");
  EXPECT_EQ(Header(message, "From"), kFrom);
  EXPECT_EQ(Header(message, "Subject"), "Your temporary Zorvanes password");
  EXPECT_EQ(Header(message, "Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(Header(message, "MIME-Version"), "1.0");
  EXPECT_TRUE(std::regex_match(Header(message, "Date"),
                               std::regex(R"([A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d \+0000)")));
  EXPECT_TRUE(std::regex_match(Header(message, "Message-ID"), std::regex(R"(<[^<>@ ]+@zorvanes\.test>)")));
  const std::string fresh = NewPassword(message);
  ASSERT_FALSE(fresh.empty()) << message;
  // Proves that the password in the mail is the one the server accepts, not just text of the right
  // form.
  EXPECT_EQ(c->Login("Jack", fresh), id);

  // Marked sent, and the password is gone from the table.
  ASSERT_TRUE(Eventually([&] { return Outbox().at(0).sent; }));
  EXPECT_EQ(Outbox().at(0).body, "");
  server_.Kill(SIGTERM);  // flushes the log
  const std::string log = serverLog();
  // Comes before the two searches below: those pass on an empty log, so the log must first be
  // shown to have recorded this mail.
  EXPECT_NE(log.find("mail 1 sent"), std::string::npos) << log;
  EXPECT_EQ(log.find(fresh), std::string::npos) << "the new password is in the log";
  EXPECT_EQ(log.find(kSmtpPassword), std::string::npos) << "the SMTP password is in the log";
}

TEST_P(MailDeliveryTest, LinesStartingWithADotAreStuffed) {
  // A queued mail whose body has leading dots, and one that would end DATA early.
  db().Write([](zv::web::SqlSession& s) {
    // Fills only these four columns, and before the restart, so the new server finds the mail
    // waiting as if left by an earlier run.
    s.Query("INSERT INTO outbox (to_address, subject, body, created_at) VALUES ($1, $2, $3, $4)",
            {std::string("kim@example.org"), std::string("Dots"), std::string(".first\n.\n..two\nlast"),
             std::int64_t{1700000000}});
  });
  StartWithSmtp();
  ASSERT_TRUE(smtp_.WaitFor([](auto& s) { return !s.empty() && s.back().delivered; })) << serverLog();
  const auto mail = smtp_.delivered().at(0);
  // rawData is what went over the wire. Each line that starts with a dot gains one, so "." becomes
  // ".." and "..two" becomes "...two"; line breaks become CRLF, and the last line gets one as
  // well.
  EXPECT_NE(mail.rawData.find("\r\n\r\n..first\r\n..\r\n...two\r\nlast\r\n"), std::string::npos) << mail.rawData;
  // Message() has the added dots removed again, as a receiver would do.
  EXPECT_NE(mail.Message().find("\r\n\r\n.first\r\n.\r\n..two\r\nlast\r\n"), std::string::npos);
  // 1700000000 is this moment in UTC. The Date header therefore follows created_at, not the time
  // of sending.
  EXPECT_EQ(Header(mail.Message(), "Date"), "Tue, 14 Nov 2023 22:13:20 +0000");
}

// The first two sessions use the queued scripts in order, and the third is left to the fake
// server's normal behaviour. SMTP replies starting with 4 mean a temporary failure, so both must
// lead to another try.
TEST_P(MailDeliveryTest, TemporaryFailureIsRetriedUntilDelivered) {
  SmtpScript busy;
  busy.replies["RCPT"] = "451 4.3.0 try again later";
  smtp_.Queue(busy);
  SmtpScript lost;
  // This refusal comes after the text was transferred, so the second session holds a whole message
  // to compare with the third.
  lost.replies["END"] = "452 4.3.1 queue full";
  smtp_.Queue(lost);
  StartWithSmtp();
  auto c = NewClient();
  const std::int64_t id = c->SignUp("Jack", "oldpass1", "jack@example.org");
  Recover("jack@example.org");

  ASSERT_TRUE(smtp_.WaitFor([](auto& s) { return s.size() >= 3 && s[2].delivered; })) << serverLog();
  const auto sessions = smtp_.sessions();
  EXPECT_FALSE(sessions[0].delivered);
  EXPECT_FALSE(sessions[1].delivered);
  EXPECT_EQ(RcptCount(sessions, "jack@example.org"), 3);
  // Every attempt carries the same message, so a receiver can tell a repeat.
  EXPECT_EQ(Header(sessions[1].Message(), "Message-ID"), Header(sessions[2].Message(), "Message-ID"));
  EXPECT_EQ(c->Login("Jack", NewPassword(sessions[2].Message())), id);
  ASSERT_TRUE(Eventually([&] { return Outbox().at(0).sent; }));
  const auto row = Outbox().at(0);
  // Three sessions but two attempts: the column counts the failed tries, not the one that
  // delivered.
  EXPECT_EQ(row.attempts, 2);
  EXPECT_FALSE(row.failed);
  EXPECT_EQ(row.body, "");
  EXPECT_EQ(smtp_.sessions().size(), 3u) << "a delivered mail is not sent again";
}

// A reply starting with 5 is final in SMTP. The mail must be marked failed after one try, lose its
// body, and not stand in the way of the next mail.
TEST_P(MailDeliveryTest, PermanentRefusalIsNotRetried) {
  SmtpScript refuse;
  refuse.replies["RCPT"] = "550 5.1.1 no such mailbox";
  smtp_.Queue(refuse);
  StartWithSmtp();
  NewClient()->SignUp("Jack", "oldpass1", "jack@example.org");
  NewClient()->SignUp("Kim", "oldpass1", "kim@example.org");
  Recover("jack@example.org");
  // at(0) needs the row to exist, so this relies on ForgotPassword having stored the mail before
  // it answers.
  ASSERT_TRUE(Eventually([&] { return Outbox().at(0).failed; })) << serverLog();
  auto row = Outbox().at(0);
  EXPECT_FALSE(row.sent);
  EXPECT_EQ(row.body, "") << "a refused mail keeps no password";
  EXPECT_NE(row.lastError.find("550"), std::string::npos) << row.lastError;

  // Past the retry delay, the next mail goes out alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  Recover("kim@example.org");
  ASSERT_TRUE(smtp_.WaitFor([](auto& s) { return s.size() >= 2 && s[1].delivered; })) << serverLog();
  // Leaves a moment for an unwanted second try of the first mail to show up before the sessions
  // are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto sessions = smtp_.sessions();
  EXPECT_EQ(RcptCount(sessions, "jack@example.org"), 1);
  EXPECT_EQ(RcptCount(sessions, "kim@example.org"), 1);
  EXPECT_TRUE(Outbox().at(0).failed);
}

TEST_P(MailDeliveryTest, PlayersAreServedWhileTheMailServerHangs) {
  SmtpScript hang;
  hang.hang = true;
  smtp_.Queue(hang);
  // Ten minutes, so the timeout cannot end the hang while the test runs; only ReleaseHangs does.
  StartWithSmtp({"--smtp-timeout-seconds", "600"});
  auto jack = NewClient();
  const std::int64_t jackId = jack->SignUp("Jack", "oldpass1", "jack@example.org");
  auto kim = NewClient();
  const std::int64_t kimId = kim->SignUp("Kim", "oldpass1", "kim@example.org");
  Recover("jack@example.org");
  ASSERT_TRUE(smtp_.WaitFor([](auto& s) { return !s.empty(); })) << serverLog();

  // The sender waits on the silent server; requests, another recovery included, go on.
  Recover("kim@example.org");
  EXPECT_EQ(kim->Login("Kim", "oldpass1"), kimId) << "the old password stays until the temporary one is used";
  auto other = NewClient();
  const std::int64_t lee = other->SignUp("Lee");
  EXPECT_GT(lee, 0);
  EXPECT_EQ(other->Get("UserDetails.php", {{"UserID", std::to_string(lee)}}).status, 200);
  EXPECT_EQ(other->Get("CurrentTime.php").status, 200);
  const auto during = smtp_.sessions();
  // Still one session: the second mail waits its turn behind the first and does not open a
  // connection of its own.
  ASSERT_EQ(during.size(), 1u);
  EXPECT_FALSE(during[0].ended) << "the sender was still waiting while the requests were answered";

  smtp_.ReleaseHangs();
  // Counts delivered mails rather than sessions, so it does not matter whether the held session
  // completes or the mail goes out on another one.
  ASSERT_TRUE(smtp_.WaitFor([](auto& s) {
    int n = 0;
    for (auto& x : s) n += x.delivered;
    return n == 2;
  })) << serverLog();
  const auto sessions = smtp_.delivered();
  // Delivery keeps the order of queueing: Jack's mail was held up, and still goes before Kim's.
  EXPECT_TRUE(sessions[0].Sent("RCPT TO:<jack@example.org>"));
  EXPECT_TRUE(sessions[1].Sent("RCPT TO:<kim@example.org>"));
  EXPECT_EQ(jack->Login("Jack", NewPassword(sessions[0].Message())), jackId);
  EXPECT_EQ(kim->Login("Kim", NewPassword(sessions[1].Message())), kimId);
}

TEST_P(MailDeliveryTest, StopsWhileTheMailServerHangsAndKeepsTheMail) {
  SmtpScript hang;
  hang.hang = true;
  // The default script applies to each session, unlike a queued one, so another try would hang as
  // well.
  smtp_.SetDefault(hang);
  StartWithSmtp({"--smtp-timeout-seconds", "60"});
  NewClient()->SignUp("Jack", "oldpass1", "jack@example.org");
  Recover("jack@example.org");
  ASSERT_TRUE(smtp_.WaitFor([](auto& s) { return !s.empty(); })) << serverLog();
  server_.Kill(SIGTERM);
  // WIFEXITED is false for a process ended by a signal, so this asks for an orderly exit with
  // status 0 in the middle of a mail.
  EXPECT_TRUE(WIFEXITED(server_.exitStatus()) && WEXITSTATUS(server_.exitStatus()) == 0) << serverLog();
  const auto row = Outbox().at(0);
  EXPECT_FALSE(row.sent);
  EXPECT_FALSE(row.failed);
  // The stored password is all that is left of the recovery. If it were cleared before delivery, a
  // later server would have nothing to send.
  EXPECT_NE(NewPassword(row.body).size(), 0u) << "still queued with its password: " << row.body;
}

TEST_P(MailDeliveryTest, QueuedMailWaitsForAServerThatCanSendIt) {
  server_.Kill(SIGTERM);
  StartServer({"--smtp-host", "127.0.0.1", "--smtp-port", "1", "--smtp-from", kFrom});  // nothing listens there
  NewClient()->SignUp("Jack", "oldpass1", "jack@example.org");
  Recover("jack@example.org");
  EXPECT_TRUE(smtp_.sessions().empty());
  // Waits until a failed try is on record, so the test covers a mail that was tried and put back,
  // not one nobody had touched.
  ASSERT_TRUE(Eventually([&] { return Outbox().at(0).attempts > 0; })) << serverLog();
  EXPECT_FALSE(Outbox().at(0).sent);
  // Another server on the database, with a working mail server, delivers what waited.
  db().Write([](zv::web::SqlSession& s) { s.Query("UPDATE outbox SET next_attempt_at = 0"); });
  // With next_attempt_at set to 0 the mail is due at once; the delay set after the failed try
  // would otherwise hold up the new server.
  StartWithSmtp();
  EXPECT_TRUE(smtp_.WaitFor([](auto& s) { return !s.empty() && s.back().delivered; })) << serverLog();
  ASSERT_TRUE(Eventually([&] { return Outbox().at(0).sent; }));
  EXPECT_EQ(Outbox().at(0).body, "") << "cleared once sent";
}

ZV_WEB_BACKENDS(MailDeliveryTest);

// Starts the real server once per set of options and checks whether it comes up. No mail is
// requested, so the host names in the table only have to pass the checks made at start.
TEST(MailSettingsTest, UnsafeOrIncompleteSettingsStopTheStart) {
  TempDir dir;
  ASSERT_EQ(setenv(kPasswordEnv, kSmtpPassword, 1), 0);
  // Makes sure the variable is absent even if the environment of the test run had it.
  unsetenv("ZV_TEST_SMTP_UNSET");
  // The cases share one database file, which works because they run in turn and each server is
  // stopped before the next starts.
  const std::vector<std::string> base = {"--db", "sqlite:" + dir.path() + "/z.db", "--pwhash-cost", "min"};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool starts;
  };
  // A login needs a loopback host or STARTTLS: mail.example.org with a user is accepted with
  // --smtp-starttls and refused without it. 127.example.org starts like a loopback address but is
  // a name that may resolve anywhere, so comparing the prefix is not enough. A line break in the
  // sender would add a header of its own to the mail, and 70000 is above the highest port, 65535.
  const std::vector<Case> cases = {
      {"complete", {"--smtp-host", "127.0.0.1", "--smtp-from", kFrom}, true},
      {"AUTH on loopback",
       {"--smtp-host", "127.0.0.1", "--smtp-from", kFrom, "--smtp-user", "u", "--smtp-password-env", kPasswordEnv},
       true},
      {"AUTH over TLS",
       {"--smtp-host", "mail.example.org", "--smtp-from", kFrom, "--smtp-starttls", "--smtp-user", "u",
        "--smtp-password-env", kPasswordEnv},
       true},
      {"no sender", {"--smtp-host", "127.0.0.1"}, false},
      {"sender with a line break", {"--smtp-host", "127.0.0.1", "--smtp-from", "a@b.test\r\nBcc: x@y.test"}, false},
      {"mail settings without a host", {"--smtp-from", kFrom}, false},
      {"user without a password variable",
       {"--smtp-host", "127.0.0.1", "--smtp-from", kFrom, "--smtp-user", "u"},
       false},
      {"password variable not set",
       {"--smtp-host", "127.0.0.1", "--smtp-from", kFrom, "--smtp-user", "u", "--smtp-password-env",
        "ZV_TEST_SMTP_UNSET"},
       false},
      {"password in the clear over the network",
       {"--smtp-host", "mail.example.org", "--smtp-from", kFrom, "--smtp-user", "u", "--smtp-password-env",
        kPasswordEnv},
       false},
      {"a name that only looks like loopback",
       {"--smtp-host", "127.example.org", "--smtp-from", kFrom, "--smtp-user", "u", "--smtp-password-env",
        kPasswordEnv},
       false},
      {"port out of range", {"--smtp-host", "127.0.0.1", "--smtp-from", kFrom, "--smtp-port", "70000"}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = base;
    args.insert(args.end(), c.args.begin(), c.args.end());
    ServerProcess server;
    const std::string log = dir.path() + "/log.txt";
    EXPECT_EQ(server.Start(args, log), c.starts) << c.what << "\n" << ReadFile(log);
    server.Kill(SIGTERM);
    // Checked for refused starts too, since an error message about the settings could repeat the
    // password. The log is read after the stop, when it is complete.
    EXPECT_EQ(ReadFile(log).find(kSmtpPassword), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace zv::test
