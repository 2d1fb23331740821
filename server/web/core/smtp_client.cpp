#include "web/core/smtp_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <poll.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace zv::web {
namespace {

using Kind = SmtpOutcome::Kind;

// How much of a server's reply text goes into the log and the outbox row.
constexpr size_t kMaxDetail = 200;
// A session waits for about this many replies; the whole session gets that many timeouts.
constexpr long kRepliesPerSession = 12;

// Printable and short: a server's text ends up in the log.
std::string Clean(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (out.size() >= kMaxDetail) break;
    out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  return out;
}

// Follows the dialogue from libcurl's trace: the verb of the last command and the last
// reply line, so that an outcome can say which stage failed. Command arguments (AUTH
// carries the password) and the message text are never kept.
struct Dialogue {
  std::string stage = "connect";
  std::string reply;  // last complete reply line
  int code = 0;
  bool dataSent = false;
  bool quitting = false;

  static int Trace(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    auto& d = *static_cast<Dialogue*>(self);
    std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
      std::string verb(text.substr(0, text.find_first_of(" \r\n:")));
      for (auto& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // QUIT closes whatever happened; the stage that failed (or the message) stays.
      if (verb == "QUIT") d.quitting = true;
      if (d.quitting || d.dataSent) return 0;
      d.stage = verb == "MAIL" ? "MAIL FROM" : verb == "RCPT" ? "RCPT TO" : verb;
      if (verb != "EHLO" && verb != "HELO" && verb != "STARTTLS" && verb != "MAIL" && verb != "RCPT" &&
          verb != "DATA" && verb != "QUIT" && verb != "AUTH") {
        d.stage = "AUTH";  // the continuation lines of AUTH LOGIN
      }
      d.code = 0;
    } else if (type == CURLINFO_HEADER_IN && !d.quitting) {
      if (d.stage == "connect") d.stage = "greeting";
      if (text.size() >= 3 && std::isdigit(static_cast<unsigned char>(text[0]))) {
        d.code = std::atoi(std::string(text.substr(0, 3)).c_str());
        d.reply = Clean(text.substr(0, text.find_first_of("\r\n")));
      }
    } else if (type == CURLINFO_DATA_OUT && !d.dataSent) {
      d.dataSent = true;
      d.stage = "end of DATA";
      d.code = 0;
      d.reply.clear();
    }
    return 0;
  }
};

struct Upload {
  std::string text;
  size_t offset = 0;
  static size_t Read(char* buffer, size_t size, size_t count, void* self) {
    auto& u = *static_cast<Upload*>(self);
    size_t n = std::min(size * count, u.text.size() - u.offset);
    std::memcpy(buffer, u.text.data() + u.offset, n);
    u.offset += n;
    return n;
  }
};

// Called by libcurl at least once a second: a readable cancel descriptor ends the session.
int CheckCancel(void* fdPtr, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const int fd = *static_cast<int*>(fdPtr);
  if (fd < 0) return 0;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 ? 1 : 0;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string Url(const SmtpSettings& s) {
  const std::string host = s.host.find(':') != std::string::npos ? "[" + s.host + "]" : s.host;
  // The path is the name given in EHLO.
  return "smtp://" + host + ":" + std::to_string(s.port) + "/" + (s.heloName.empty() ? "localhost" : s.heloName);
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

// What a failed session means for this mail: a refusal of this mail (RCPT TO, DATA, end
// of DATA) is judged by its code; anything before it is the session's.
SmtpOutcome Judge(CURLcode rc, const Dialogue& d, const char* error, bool cancelled) {
  if (cancelled) return {Kind::Temporary, true, "cancelled by shutdown"};
  const bool aboutThisMail = d.stage == "RCPT TO" || d.stage == "DATA" || d.stage == "end of DATA";
  if (d.code >= 400 && aboutThisMail) {
    const std::string why = d.stage + ": " + d.reply;
    if (d.code == 421) return {Kind::Temporary, true, why};
    return {d.code >= 500 ? Kind::Permanent : Kind::Temporary, false, why};
  }
  std::string why = d.stage + ": ";
  if (d.code >= 400) {
    why += d.reply;
  } else if (rc == CURLE_OPERATION_TIMEDOUT) {
    why += std::string("timed out (") + Clean(error) + ")";
  } else if (rc == CURLE_USE_SSL_FAILED) {
    why += "the server does not offer STARTTLS";
  } else {
    why += Clean(*error ? error : curl_easy_strerror(rc));
  }
  // After the message went out, whether the server took it is unknown: sending again risks
  // a duplicate, not a loss.
  return {Kind::Temporary, true, why};
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  // Addresses only (and the name every resolver keeps local): a name like "127.example.org"
  // could point anywhere.
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return host == "localhost" || host == "::1";
}

SmtpClient::SmtpClient(SmtpSettings settings) : settings_(std::move(settings)) {
  if (settings_.heloName.empty()) settings_.heloName = HostName();
}

SmtpOutcome SmtpClient::Send(const MailMessage& mail, int cancelFd) const {
  Upload upload;
  try {
    upload.text = FormatMail(mail);  // libcurl adds the dot-stuffing and the final "."
  } catch (const MailFormatError& e) {
    return {Kind::Permanent, false, std::string("not sendable: ") + e.what()};
  }
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return {Kind::Temporary, true, "cannot start libcurl"};
  CURL* c = curl.get();
  const std::string url = Url(settings_), from = "<" + mail.from + ">";
  std::unique_ptr<curl_slist, ListDeleter> rcpt(curl_slist_append(nullptr, ("<" + mail.to + ">").c_str()));
  Dialogue dialogue;
  char error[CURL_ERROR_SIZE] = {};
  const long timeout = static_cast<long>(settings_.timeout.count());

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &Upload::Read);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.text.size()));
  // Name lookup and connection, each reply, and the whole session have their limits.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout * kRepliesPerSession);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // feeds the trace below, which keeps no secret
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Dialogue::Trace);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &dialogue);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &cancelFd);
  if (settings_.startTls) {
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings_.caFile.c_str());
  }
  if (!settings_.user.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings_.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings_.password.c_str());
    curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN;AUTH=LOGIN");
    curl_easy_setopt(c, CURLOPT_SASL_IR, 1L);  // "AUTH PLAIN <credentials>" in one line
  }
  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) return {Kind::Sent, false, dialogue.reply};
  return Judge(rc, dialogue, error, rc == CURLE_ABORTED_BY_CALLBACK);
}

}  // namespace zv::web
