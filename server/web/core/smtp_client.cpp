#include "web/core/smtp_client.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "web/core/smtp_socket.h"

namespace zv::web {
namespace {

using Kind = SmtpOutcome::Kind;
using Clock = SmtpSocket::Clock;

// Generous against the 512 of the standard; a longer line is not a mail server.
constexpr size_t kMaxReplyLine = 2048;
constexpr size_t kMaxReplyLines = 100;
// How much of a server's reply text goes into the log and the outbox row.
constexpr size_t kMaxDetail = 200;
// QUIT after the mail is accepted is a courtesy; it must not hold the sender.
constexpr std::chrono::seconds kQuitTimeout{2};

struct Reply {
  int code = 0;
  std::vector<std::string> lines;  // text after the code and separator
  bool Has(std::string_view word) const;
};

bool Reply::Has(std::string_view word) const {
  for (const auto& l : lines) {
    std::string upper = l.substr(0, l.find(' '));
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    if (upper == word) return true;
  }
  return false;
}

// Printable and short: a server's text ends up in the log.
std::string Clean(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (out.size() >= kMaxDetail) break;
    out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  return out;
}

std::string Base64(std::string_view raw) {
  std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

void Wipe(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

std::string HostName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
  std::string name;
  for (char c : std::string(buf)) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') name += c;
  }
  return name.empty() ? "localhost" : name;
}

class Session {
 public:
  Session(const SmtpSettings& s, int cancelFd) : settings_(s), sock_(cancelFd) {}

  SmtpOutcome Run(const MailMessage& mail, const std::string& text) {
    if (!sock_.Connect(settings_.host, settings_.port, Deadline())) return SessionFailure("connect: " + Error());
    Reply r;
    if (!Read(r)) return SessionFailure("greeting: " + Error());
    if (r.code != 220) return SessionFailure("greeting: " + Text(r));
    Reply caps;
    if (auto failed = Hello(caps)) return *failed;
    if (settings_.startTls) {
      if (!caps.Has("STARTTLS")) return SessionFailure("the server does not offer STARTTLS");
      if (!Command("STARTTLS", r)) return SessionFailure("STARTTLS: " + Error());
      if (r.code != 220) return SessionFailure("STARTTLS: " + Text(r));
      if (!sock_.StartTls(settings_.host, settings_.caFile, Deadline())) return SessionFailure(Error());
      if (auto failed = Hello(caps)) return *failed;
    }
    if (!settings_.user.empty()) {
      if (auto failed = Authenticate(caps)) return *failed;
    }
    if (!Command("MAIL FROM:<" + mail.from + ">", r)) return SessionFailure("MAIL FROM: " + Error());
    // The sender address is the same for every mail: a refusal is the session's.
    if (r.code / 100 != 2) return SessionFailure("MAIL FROM: " + Text(r));
    if (!Command("RCPT TO:<" + mail.to + ">", r)) return SessionFailure("RCPT TO: " + Error());
    if (r.code / 100 != 2) return Judged(r, "RCPT TO");
    if (!Command("DATA", r)) return SessionFailure("DATA: " + Error());
    if (r.code != 354) return Judged(r, "DATA");
    if (!sock_.WriteAll(DotStuff(text) + ".\r\n", Deadline()) || !Read(r)) {
      // Whether the server took it is unknown: sending again risks a duplicate, not a loss.
      return {Kind::Temporary, true, "end of DATA: " + Error()};
    }
    if (r.code != 250) return Judged(r, "end of DATA");
    Quit();
    return {Kind::Sent, false, Text(r)};
  }

 private:
  Clock::time_point Deadline() const { return Clock::now() + settings_.timeout; }

  static std::string Text(const Reply& r) {
    std::string t = std::to_string(r.code);
    if (!r.lines.empty()) t += " " + r.lines.front();
    return Clean(t);
  }

  SmtpOutcome SessionFailure(const std::string& why) { return {Kind::Temporary, true, Clean(why)}; }

  // A reply about this mail: 5xx refuses it for good, anything else is for later,
  // except 421, which closes the whole session.
  SmtpOutcome Judged(const Reply& r, const char* stage) {
    std::string why = std::string(stage) + ": " + Text(r);
    if (r.code == 421) return SessionFailure(why);
    return {r.code / 100 == 5 ? Kind::Permanent : Kind::Temporary, false, Clean(why)};
  }

  bool Read(Reply& r) {
    r = {};
    auto deadline = Deadline();
    for (;;) {
      std::string line;
      if (!sock_.ReadLine(line, kMaxReplyLine, deadline)) return false;
      if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
          !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])) ||
          (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
        sock_.Close();
        failure_ = "malformed reply";
        return false;
      }
      const int code = std::stoi(line.substr(0, 3));
      if (r.code != 0 && code != r.code) {
        failure_ = "malformed reply";
        return false;
      }
      r.code = code;
      r.lines.push_back(line.size() > 4 ? line.substr(4) : "");
      if (line.size() == 3 || line[3] == ' ') return true;
      if (r.lines.size() >= kMaxReplyLines) {
        failure_ = "reply too long";
        return false;
      }
    }
  }

  bool Command(const std::string& line, Reply& r) { return sock_.WriteAll(line + "\r\n", Deadline()) && Read(r); }

  std::optional<SmtpOutcome> Hello(Reply& caps) {
    const std::string name = settings_.heloName.empty() ? HostName() : settings_.heloName;
    if (!Command("EHLO " + name, caps)) return SessionFailure("EHLO: " + Error());
    if (caps.code == 250) return std::nullopt;
    // A server without extensions: plain HELO still delivers, without TLS or AUTH.
    if (caps.code / 100 == 5 && !settings_.startTls && settings_.user.empty()) {
      if (!Command("HELO " + name, caps)) return SessionFailure("HELO: " + Error());
      if (caps.code == 250) {
        caps.lines.clear();
        return std::nullopt;
      }
    }
    return SessionFailure("EHLO: " + Text(caps));
  }

  std::optional<SmtpOutcome> Authenticate(const Reply& caps) {
    std::vector<std::string> mechanisms;
    for (const auto& l : caps.lines) {
      std::string upper = l;
      std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
      if (upper.rfind("AUTH ", 0) != 0 && upper.rfind("AUTH=", 0) != 0) continue;
      size_t pos = 5;
      while (pos < upper.size()) {
        size_t end = upper.find(' ', pos);
        if (end == std::string::npos) end = upper.size();
        if (end > pos) mechanisms.push_back(upper.substr(pos, end - pos));
        pos = end + 1;
      }
    }
    auto offered = [&](const char* m) {
      return std::find(mechanisms.begin(), mechanisms.end(), m) != mechanisms.end();
    };
    Reply r;
    bool sent = false;
    if (offered("PLAIN")) {
      std::string raw = std::string(1, '\0') + settings_.user + std::string(1, '\0') + settings_.password;
      std::string line = "AUTH PLAIN " + Base64(raw);
      sent = Command(line, r);
      Wipe(raw);
      Wipe(line);
    } else if (offered("LOGIN")) {
      sent = Command("AUTH LOGIN", r);
      if (sent && r.code == 334) sent = Command(Base64(settings_.user), r);
      if (sent && r.code == 334) {
        std::string line = Base64(settings_.password);
        sent = Command(line, r);
        Wipe(line);
      }
    } else {
      return SessionFailure("the server offers neither AUTH PLAIN nor AUTH LOGIN");
    }
    if (!sent) return SessionFailure("AUTH: " + Error());
    if (r.code != 235) return SessionFailure("AUTH: " + Text(r));
    return std::nullopt;
  }

  void Quit() {
    if (!sock_.WriteAll("QUIT\r\n", Clock::now() + kQuitTimeout)) return;
    std::string line;
    sock_.ReadLine(line, kMaxReplyLine, Clock::now() + kQuitTimeout);
  }

  std::string Error() const { return failure_.empty() ? sock_.error() : failure_; }

  const SmtpSettings& settings_;
  SmtpSocket sock_;
  std::string failure_;
};

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  // Addresses only (and the name every resolver keeps local): a name like "127.example.org"
  // could point anywhere.
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return host == "localhost" || host == "::1";
}

SmtpClient::SmtpClient(SmtpSettings settings) : settings_(std::move(settings)) {}

SmtpOutcome SmtpClient::Send(const MailMessage& mail, int cancelFd) const {
  std::string text;
  try {
    text = FormatMail(mail);
  } catch (const MailFormatError& e) {
    return {Kind::Permanent, false, std::string("not sendable: ") + e.what()};
  }
  Session session(settings_, cancelFd);
  return session.Run(mail, text);
}

}  // namespace zv::web
