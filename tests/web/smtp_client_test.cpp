// The SMTP dialogue against a fake server: what is sent, how replies are judged,
// AUTH, STARTTLS and a server that never answers.
#include "web/core/smtp_client.h"

#include <gtest/gtest.h>

#include <regex>

#include "web/fake_smtp_server.h"
#include "web/server_process.h"

namespace zv::test {
namespace {

using Kind = zv::web::SmtpOutcome::Kind;

// Points the client at the fake's own port with no login and no STARTTLS set; tests that need
// those add them. The five seconds bound how long a broken dialogue can hold up a test.
zv::web::SmtpSettings Settings(const FakeSmtpServer& fake) {
  zv::web::SmtpSettings s;
  s.host = "127.0.0.1";
  s.port = fake.port();
  s.from = "noreply@zorvanes.test";
  s.heloName = "zorvanes.test";
  s.timeout = std::chrono::seconds(5);
  return s;
}

// The body starts with a dot and uses bare line feeds, so sending it exercises both the doubling
// of leading dots and the change to CRLF.
zv::web::MailMessage Mail() {
  return {"noreply@zorvanes.test",  "jack@example.org", "Your new Zorvanes password",
          ".hidden line\nsecond\n", 1700000000,         "zv.1.1@zorvanes.test"};
}

TEST(SmtpClientTest, DeliversTheDialogueInOrder) {
  FakeSmtpServer fake;
  auto outcome = zv::web::SmtpClient(Settings(fake)).Send(Mail());
  ASSERT_EQ(outcome.kind, Kind::Sent) << outcome.detail;
  // The fake records the session on its own side, so Send can return before QUIT is logged.
  // Waiting for the end makes the log complete, and the size check shows that one connection was
  // enough.
  ASSERT_TRUE(fake.WaitFor([](auto& s) { return s.size() == 1 && s[0].ended; }));
  auto log = fake.sessions()[0];
  // The server offers SIZE, so the size of the message is declared.
  ASSERT_GE(log.commands.size(), 2u);
  EXPECT_TRUE(std::regex_match(log.commands[1], std::regex(R"(MAIL FROM:<noreply@zorvanes\.test> SIZE=\d+)")))
      << log.commands[1];
  // The declared size depends on the message, so it is cut off before the whole list is compared.
  // The search starts at index 10, the '<', to pass over the space in "MAIL FROM".
  log.commands[1] = log.commands[1].substr(0, log.commands[1].find(' ', 10));
  EXPECT_EQ(log.commands, (std::vector<std::string>{"EHLO zorvanes.test", "MAIL FROM:<noreply@zorvanes.test>",
                                                    "RCPT TO:<jack@example.org>", "DATA", "QUIT"}));
  // On the wire a line that begins with a dot gets a second one, as a lone dot ends the message.
  // Message() gives the text with that undone, which the next check confirms.
  EXPECT_NE(log.rawData.find("\r\n\r\n..hidden line\r\nsecond\r\n"), std::string::npos) << log.rawData;
  EXPECT_NE(log.Message().find("\r\n\r\n.hidden line\r\n"), std::string::npos);
}

// Scripts one refusal per case and checks how it is judged: kind tells whether the mail may be
// tried again, sessionFailed whether the trouble lies with the server or connection instead of
// this mail.
TEST(SmtpClientTest, JudgesEachRefusal) {
  struct Case {
    const char* verb;
    std::string reply;
    Kind kind;
    bool sessionFailed;
    bool dataSent;  // the message text reached the server
  };
  // For RCPT, DATA and END a 5xx is permanent and a 4xx temporary, with the session still usable,
  // except for 421, which announces that the server is closing. Refusals of EHLO and MAIL count
  // against the session, even a 553. END stands for the reply after the message text, hence
  // dataSent is true there.
  const Case cases[] = {
      {"RCPT", "550 5.1.1 no such user", Kind::Permanent, false, false},
      {"RCPT", "452 4.2.2 mailbox full", Kind::Temporary, false, false},
      {"RCPT", "421 4.3.2 shutting down", Kind::Temporary, true, false},
      {"DATA", "554 5.5.1 no valid recipients", Kind::Permanent, false, false},
      {"DATA", "451 4.3.0 try later", Kind::Temporary, false, false},
      {"END", "554 5.7.1 message refused", Kind::Permanent, false, true},
      {"END", "451 4.3.0 queue full", Kind::Temporary, false, true},
      {"MAIL", "553 5.7.1 sender not allowed", Kind::Temporary, true, false},  // the server's setup, not this mail
      {"MAIL", "451 4.3.0 try later", Kind::Temporary, true, false},
      {"EHLO", "421 4.3.2 busy", Kind::Temporary, true, false},
  };
  for (const auto& c : cases) {
    // A new fake for each case keeps its session list at one entry, which the wait below depends
    // on.
    FakeSmtpServer fake;
    SmtpScript script;
    script.replies[c.verb] = c.reply;
    if (std::string(c.verb) == "EHLO") script.replies["HELO"] = c.reply;  // a closing server refuses both
    fake.SetDefault(script);
    auto outcome = zv::web::SmtpClient(Settings(fake)).Send(Mail());
    EXPECT_EQ(outcome.kind, c.kind) << c.verb << " " << c.reply << ": " << outcome.detail;
    EXPECT_EQ(outcome.sessionFailed, c.sessionFailed) << c.verb << " " << c.reply;
    // The first three characters are the reply code, such as 550, which has to appear in the
    // detail for whoever reads it.
    EXPECT_NE(outcome.detail.find(c.reply.substr(0, 3)), std::string::npos) << outcome.detail;
    ASSERT_TRUE(fake.WaitFor([](auto& s) { return s.size() == 1 && s[0].ended; }));
    EXPECT_EQ(!fake.sessions()[0].rawData.empty(), c.dataSent) << c.verb << " " << c.reply;
  }
}

// Covers a server that refuses in its greeting and one that is not there at all. Neither says
// anything about the mail, so both outcomes are temporary and fail the session.
TEST(SmtpClientTest, GreetingRefusalAndClosedPortAreSessionFailures) {
  {
    FakeSmtpServer fake;
    SmtpScript script;
    script.greeting = "554 5.3.2 no service";
    fake.SetDefault(script);
    auto outcome = zv::web::SmtpClient(Settings(fake)).Send(Mail());
    EXPECT_EQ(outcome.kind, Kind::Temporary);
    EXPECT_TRUE(outcome.sessionFailed);
    EXPECT_NE(outcome.detail.find("554"), std::string::npos) << outcome.detail;
  }
  zv::web::SmtpSettings closed;
  {
    // The fake lives only long enough to supply a port number. Once it is destroyed nothing
    // listens there, and the copied settings lead to a refused connection.
    FakeSmtpServer gone;
    closed = Settings(gone);
  }
  auto outcome = zv::web::SmtpClient(closed).Send(Mail());
  EXPECT_EQ(outcome.kind, Kind::Temporary);
  EXPECT_TRUE(outcome.sessionFailed);
}

// PLAIN is used whenever it is offered, even when listed after LOGIN or after the unsupported
// CRAM-MD5; LOGIN is used only without it.
TEST(SmtpClientTest, AuthenticatesWithPlainOrLogin) {
  for (std::string mechanisms : {"LOGIN PLAIN", "LOGIN", "CRAM-MD5 PLAIN"}) {
    FakeSmtpServer fake;
    SmtpScript script;
    script.authMechanisms = mechanisms;
    fake.SetDefault(script);
    auto settings = Settings(fake);
    settings.user = "mailer";
    // The space and the colon show that the password reaches the server whole, with no cut at a
    // separator.
    settings.password = "p4ss word:with colon";
    auto outcome = zv::web::SmtpClient(settings).Send(Mail());
    ASSERT_EQ(outcome.kind, Kind::Sent) << mechanisms << ": " << outcome.detail;
    auto log = fake.sessions().at(0);
    EXPECT_EQ(log.authUser, "mailer") << mechanisms;
    EXPECT_EQ(log.authPassword, "p4ss word:with colon") << mechanisms;
    const bool plain = mechanisms.find("PLAIN") != std::string::npos;
    // The trailing space means that the credentials follow on the same line as the command.
    EXPECT_EQ(log.Sent("AUTH PLAIN "), plain) << mechanisms;
    EXPECT_EQ(log.Sent("AUTH LOGIN"), !plain) << mechanisms;
    EXPECT_EQ(outcome.detail.find("p4ss"), std::string::npos);
  }
}

// Covers rejected credentials and a server whose only mechanism the client cannot use. In both
// cases the client has to stop, and not go on to send the mail without a login.
TEST(SmtpClientTest, AuthProblemsStopBeforeTheMail) {
  struct Case {
    std::string mechanisms, authReply;
  };
  for (const auto& c : {Case{"PLAIN", "535 5.7.8 bad credentials"}, Case{"CRAM-MD5", ""}}) {
    FakeSmtpServer fake;
    SmtpScript script;
    script.authMechanisms = c.mechanisms;
    if (!c.authReply.empty()) script.replies["AUTH"] = c.authReply;
    fake.SetDefault(script);
    auto settings = Settings(fake);
    settings.user = "mailer";
    settings.password = "secret-pw";
    auto outcome = zv::web::SmtpClient(settings).Send(Mail());
    // Wrong credentials are a matter of setup, so the mail itself must not be judged
    // undeliverable.
    EXPECT_EQ(outcome.kind, Kind::Temporary) << c.mechanisms;
    EXPECT_TRUE(outcome.sessionFailed) << c.mechanisms;
    ASSERT_TRUE(fake.WaitFor([](auto& s) { return s.size() == 1 && s[0].ended; }));
    EXPECT_FALSE(fake.sessions()[0].Sent("MAIL")) << c.mechanisms;
    EXPECT_EQ(outcome.detail.find("secret-pw"), std::string::npos);
  }
}

// A server that asks for no login gets the mail and never sees the password.
TEST(SmtpClientTest, ServerWithoutAuthNeverSeesThePassword) {
  FakeSmtpServer fake;
  SmtpScript script;
  script.authMechanisms = "";
  fake.SetDefault(script);
  auto settings = Settings(fake);
  settings.user = "mailer";
  settings.password = "secret-pw";
  auto outcome = zv::web::SmtpClient(settings).Send(Mail());
  // Configured credentials do not make a login compulsory: with no AUTH on offer the mail still
  // goes out, unlike the case above where AUTH is offered but cannot be completed.
  EXPECT_EQ(outcome.kind, Kind::Sent) << outcome.detail;
  ASSERT_TRUE(fake.WaitFor([](auto& s) { return s.size() == 1 && s[0].ended; }));
  EXPECT_FALSE(fake.sessions()[0].Sent("AUTH"));
  EXPECT_EQ(fake.sessions()[0].authPassword, "");
}

// The fake presents the same certificate in all cases; only the CA file that the client trusts and
// the STARTTLS offer change. When either is wrong, the client must stop before the password and
// before MAIL.
TEST(SmtpClientTest, StartTlsVerifiesTheServerBeforeAnythingPrivate) {
  TempDir dir;
  const std::string cert = dir.path() + "/cert.pem", key = dir.path() + "/key.pem";
  const std::string otherCert = dir.path() + "/other.pem", otherKey = dir.path() + "/other-key.pem";
  // A self-signed certificate is its own issuer, so the same file can serve as the client's CA
  // file.
  ASSERT_TRUE(WriteSelfSignedCertificate(cert, key));
  ASSERT_TRUE(WriteSelfSignedCertificate(otherCert, otherKey));
  struct Case {
    const char* what;
    bool offer;
    std::string caFile;
    bool sent;
  };
  const Case cases[] = {
      {"trusted certificate", true, cert, true},
      {"certificate from another issuer", true, otherCert, false},
      {"STARTTLS not offered", false, cert, false},
  };
  for (const auto& c : cases) {
    FakeSmtpServer fake;
    // TLS is set up even for the case that does not offer it, so that case differs from the first
    // in the offer alone.
    ASSERT_TRUE(fake.EnableTls(cert, key));
    SmtpScript script;
    script.offerStartTls = c.offer;
    fake.SetDefault(script);
    auto settings = Settings(fake);
    settings.startTls = true;
    settings.caFile = c.caFile;
    settings.user = "mailer";
    settings.password = "secret-pw";
    auto outcome = zv::web::SmtpClient(settings).Send(Mail());
    EXPECT_EQ(outcome.kind, c.sent ? Kind::Sent : Kind::Temporary) << c.what << ": " << outcome.detail;
    ASSERT_TRUE(fake.WaitFor([](auto& s) { return s.size() == 1 && s[0].ended; })) << c.what;
    auto log = fake.sessions()[0];
    EXPECT_EQ(log.tls, c.sent) << c.what;
    // With STARTTLS required but not offered, falling back to plain text would expose the
    // password, so the fake must have received none.
    EXPECT_EQ(log.authPassword, c.sent ? "secret-pw" : "") << c.what;
    EXPECT_EQ(log.Sent("MAIL"), c.sent) << c.what;
    if (c.sent) {
      // The capabilities are asked again over TLS, as the first answer was unprotected.
      EXPECT_EQ(log.commands.at(0), "EHLO zorvanes.test");
      EXPECT_EQ(log.commands.at(1), "STARTTLS");
      EXPECT_EQ(log.commands.at(2), "EHLO zorvanes.test");
    }
  }
}

TEST(SmtpClientTest, GivesUpOnAServerThatNeverAnswers) {
  FakeSmtpServer fake;
  SmtpScript script;
  script.hang = true;
  fake.SetDefault(script);
  auto settings = Settings(fake);
  // One second keeps the test short, as the silent server makes the client wait out its whole
  // timeout.
  settings.timeout = std::chrono::seconds(1);
  auto outcome = zv::web::SmtpClient(settings).Send(Mail());
  EXPECT_EQ(outcome.kind, Kind::Temporary);
  EXPECT_TRUE(outcome.sessionFailed);
  EXPECT_NE(outcome.detail.find("timed out"), std::string::npos) << outcome.detail;
  // The client closed its end: the fake's silent session ends without being released.
  EXPECT_TRUE(fake.WaitFor([](auto& s) { return s.size() == 1 && s[0].ended; }));
}

// Starts a session with a silent server and ends it from another thread by writing to a pipe whose
// read end Send was given.
TEST(SmtpClientTest, CancelEndsAWaitingSession) {
  FakeSmtpServer fake;
  SmtpScript script;
  script.hang = true;
  fake.SetDefault(script);
  auto settings = Settings(fake);
  // Far longer than the test should take, so a quick return can only come from the cancel and not
  // from the timeout.
  settings.timeout = std::chrono::seconds(600);
  int cancel[2];
  ASSERT_EQ(pipe(cancel), 0);
  std::thread canceller([&] {
    // Waits for the session to exist, so the cancel meets a client already connected. The result
    // is ignored: the byte is written in either case, or Send could be left waiting.
    fake.WaitFor([](auto& s) { return !s.empty(); });
    (void)!write(cancel[1], "x", 1);
  });
  auto outcome = zv::web::SmtpClient(settings).Send(Mail(), cancel[0]);
  // The join comes before the closes, as the thread may still be using the write end.
  canceller.join();
  close(cancel[0]);
  close(cancel[1]);
  EXPECT_EQ(outcome.kind, Kind::Temporary);
  EXPECT_NE(outcome.detail.find("cancelled"), std::string::npos) << outcome.detail;
}

}  // namespace
}  // namespace zv::test
