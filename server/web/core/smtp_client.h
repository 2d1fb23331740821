#pragma once
// Hands one mail to an SMTP server: EHLO, STARTTLS when asked for, AUTH PLAIN or LOGIN,
// MAIL FROM, RCPT TO, DATA, QUIT, each reply within a timeout. A session per mail: the
// volume is a few recovery mails, and a fresh session never inherits a broken state.
#include <chrono>
#include <string>

#include "web/core/mail_message.h"

namespace zv::web {

struct SmtpSettings {
  std::string host;  // empty: no delivery
  int port = 25;
  std::string from;
  std::string user;                  // AUTH when not empty
  std::string password;              // from the environment, never from the command line
  bool startTls = false;             // required when set: no STARTTLS offered means no delivery
  std::string caFile;                // roots for the server's certificate; empty: the system's
  std::string heloName;              // empty: this machine's host name
  std::chrono::seconds timeout{30};  // per reply; a hung server holds only the sender thread
};

struct SmtpOutcome {
  enum class Kind { Sent, Temporary, Permanent } kind = Kind::Temporary;
  // The session failed before this mail was judged (unreachable, greeting, TLS, AUTH,
  // sender refused): every mail would fail the same way for now.
  bool sessionFailed = false;
  std::string detail;  // stage and the server's reply; safe to log
};

class SmtpClient {
 public:
  explicit SmtpClient(SmtpSettings settings);
  // Returns Sent only after the server's 250 to the end of DATA. `cancelFd` turning
  // readable aborts the session (server shutdown).
  SmtpOutcome Send(const MailMessage& mail, int cancelFd = -1) const;
  const SmtpSettings& settings() const { return settings_; }

 private:
  SmtpSettings settings_;
};

// "host" is a loopback name or address: credentials may cross it without TLS.
bool IsLoopbackHost(const std::string& host);

}  // namespace zv::web
