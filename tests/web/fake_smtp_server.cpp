/*
 * Plays the server side of an SMTP conversation so that tests can watch what a mail client does.
 * The constructor binds a loopback port and starts a thread in Serve, which accepts one connection
 * at a time, picks its script, appends a log entry and runs Session until that client is done. The
 * test thread sets scripts and reads logs meanwhile, so both sit behind mutex_, and changed_ is
 * notified after log changes to wake WaitFor. Two pipes reach the polling thread: one ends
 * everything, the other lets a hung session go.
 */
#include "web/fake_smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace zv::test {
namespace {

// A client that says nothing for this long is given up (keeps a broken test from hanging).
constexpr int kIdleMs = 15000;

// One client connection, plain at first and TLS after Upgrade. It owns fd_ and closes it, while
// stopFd_ is borrowed from the server and must outlive it.
class Conn {
 public:
  Conn(int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {}
  ~Conn() {
    if (ssl_) SSL_free(ssl_);
    close(fd_);
  }
  // SSL_accept blocks until the handshake ends. ssl_ is set before that, so after a failed
  // handshake secure() is already true and the connection must be dropped.
  bool Upgrade(SSL_CTX* ctx) {
    ssl_ = SSL_new(ctx);
    SSL_set_fd(ssl_, fd_);
    return SSL_accept(ssl_) == 1;
  }
  bool secure() const { return ssl_ != nullptr; }
  bool Write(const std::string& s) {
    if (ssl_) return SSL_write(ssl_, s.data(), static_cast<int>(s.size())) == static_cast<int>(s.size());
    return send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // One line with its line end; false at the end of the connection or on stop.
  bool ReadLine(std::string& line) {
    for (;;) {
      // A single read can bring several lines or half of one. The rest stays in buf_ for the next
      // call: "NOOP\r\nQUIT\r\n" gives NOOP now and QUIT later without touching the socket.
      if (auto lf = buf_.find('\n'); lf != std::string::npos) {
        line = buf_.substr(0, lf + 1);
        buf_.erase(0, lf + 1);
        return true;
      }
      // TLS may hold decrypted bytes that were already taken off the socket. Polling then would
      // wait for data that is not coming, so the poll is skipped while some are pending.
      if (!(ssl_ && SSL_pending(ssl_) > 0)) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(p, 2, kIdleMs) <= 0 || p[1].revents) return false;
      }
      char tmp[4096];
      int n = ssl_ ? SSL_read(ssl_, tmp, sizeof tmp) : static_cast<int>(recv(fd_, tmp, sizeof tmp, 0));
      if (n <= 0) return false;
      buf_.append(tmp, static_cast<size_t>(n));
    }
  }
  bool HasBufferedInput() const { return !buf_.empty(); }

 private:
  int fd_;
  int stopFd_;
  SSL* ssl_ = nullptr;
  std::string buf_;
};

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Chomp(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

// EVP_DecodeBlock turns each 4 characters into 3 bytes and counts padding as zero bytes, so the
// '=' signs are subtracted afterwards. "QQ==" decodes to n = 3 with pad = 2, which leaves the
// single byte "A". Empty input and input the decoder refuses both give an empty string.
std::string Base64Decode(const std::string& text) {
  if (text.empty()) return {};
  std::string out(3 * (text.size() / 4) + 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return {};
  size_t pad = 0;
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// Both sides are folded to upper case, so "mail from" also finds "MAIL FROM:<x>".
bool SmtpSessionLog::Sent(const std::string& prefix) const {
  for (const auto& c : commands) {
    if (Upper(c).rfind(Upper(prefix), 0) == 0) return true;
  }
  return false;
}

std::string SmtpSessionLog::Message() const {
  std::string out;
  size_t start = 0;
  while (start < rawData.size()) {
    size_t end = rawData.find("\r\n", start);
    end = end == std::string::npos ? rawData.size() : end + 2;
    std::string line = rawData.substr(start, end - start);
    // One leading dot is removed per line: "..a" becomes ".a". The end marker is not in rawData,
    // so it needs no handling here.
    if (!line.empty() && line[0] == '.') line.erase(0, 1);
    out += line;
    start = end;
  }
  return out;
}

// When a step fails the constructor returns early: port_ stays 0 and no thread runs. The port in
// addr is left at zero, which lets the system choose a free one, and getsockname reads back which
// it was.
FakeSmtpServer::FakeSmtpServer() {
  if (pipe(stopPipe_) != 0 || pipe(releasePipe_) != 0) return;
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 8) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return;
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

FakeSmtpServer::~FakeSmtpServer() {
  // Nobody reads this byte, so the pipe stays readable and stops both the accept loop and a
  // session in progress. The join has to come before the descriptors are closed and the TLS
  // context is freed, because the thread uses them until it ends.
  if (stopPipe_[1] >= 0) (void)!write(stopPipe_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1], releasePipe_[0], releasePipe_[1]}) {
    if (fd >= 0) close(fd);
  }
  if (tls_) SSL_CTX_free(tls_);
}

void FakeSmtpServer::Queue(SmtpScript script) {
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(script));
}

void FakeSmtpServer::SetDefault(SmtpScript script) {
  std::lock_guard lock(mutex_);
  default_ = std::move(script);
}

// Supplies the context that the STARTTLS command needs; without it that command is answered 454.
// Whether EHLO lists STARTTLS is decided separately by offerStartTls in the script.
bool FakeSmtpServer::EnableTls(const std::string& certFile, const std::string& keyFile) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_file(ctx, certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx);
    return false;
  }
  std::lock_guard lock(mutex_);
  tls_ = ctx;
  return true;
}

// Each call writes one byte and each released session reads one. A byte written before any session
// hangs is kept and releases the next one at once.
void FakeSmtpServer::ReleaseHangs() {
  (void)!write(releasePipe_[1], "x", 1);
}

bool FakeSmtpServer::WaitFor(const std::function<bool(const std::vector<SmtpSessionLog>&)>& pred,
                             std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // pred is checked once before waiting and again on each notification, with mutex_ held. It must
  // work on the log it is given, since calling sessions() from inside it would lock the same mutex
  // twice.
  return changed_.wait_for(lock, timeout, [&] { return pred(log_); });
}

std::vector<SmtpSessionLog> FakeSmtpServer::sessions() {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<SmtpSessionLog> FakeSmtpServer::delivered() {
  std::vector<SmtpSessionLog> out;
  for (auto& s : sessions()) {
    if (s.delivered) out.push_back(s);
  }
  return out;
}

void FakeSmtpServer::Serve() {
  // A client that hangs up mid-reply must not end the test process (TLS writes raise SIGPIPE).
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // The mask applies to this thread, which is the one that writes to clients. Plain sends use
  // MSG_NOSIGNAL, but SSL_write has no such flag.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0 || p[1].revents) return;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    SmtpScript script;
    size_t index;
    {
      std::lock_guard lock(mutex_);
      if (!queued_.empty()) {
        script = queued_.front();
        queued_.erase(queued_.begin());
      } else {
        script = default_;
      }
      // The entry is addressed by index because log_ may move its elements when it grows. Entries
      // are appended and not removed, so the index stays valid.
      index = log_.size();
      log_.emplace_back();
    }
    changed_.notify_all();
    Session(fd, std::move(script), index);
    {
      std::lock_guard lock(mutex_);
      log_[index].ended = true;
    }
    changed_.notify_all();
  }
}

void FakeSmtpServer::Session(int fd, SmtpScript script, size_t index) {
  Conn conn(fd, stopPipe_[0]);
  // Changes this session's log entry under the lock, then wakes WaitFor once the lock is released.
  auto record = [&](auto&& fn) {
    {
      std::lock_guard lock(mutex_);
      fn(log_[index]);
    }
    changed_.notify_all();
  };
  if (script.hang) {
    // Holds the connection open, silent, until the test lets go or the client leaves.
    pollfd p[3] = {{fd, POLLIN, 0}, {releasePipe_[0], POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    poll(p, 3, -1);
    if (p[1].revents) {
      char c;
      (void)!read(releasePipe_[0], &c, 1);
    }
    return;
  }
  // Sends the scripted line for a verb if there is one, otherwise the usual answer, and adds the
  // final line end. False means that the write failed.
  auto reply = [&](const std::string& verb, const std::string& usual) {
    auto it = script.replies.find(verb);
    return conn.Write((it != script.replies.end() ? it->second : usual) + "\r\n");
  };
  // A scripted greeting such as "554 no" is still sent, and then the connection closes without
  // reading a command.
  if (!conn.Write(script.greeting + "\r\n") || script.greeting.rfind("220", 0) != 0) return;
  std::string line;
  while (conn.ReadLine(line)) {
    const std::string command = Chomp(line);
    // Recorded before the answer goes out, so a client that has its reply can rely on the command
    // being in the log.
    record([&](SmtpSessionLog& l) { l.commands.push_back(command); });
    const std::string verb = Upper(command.substr(0, command.find(' ')));
    if (verb == "EHLO") {
      // "250-" marks a line with more to follow and "250 " the last one, so the SIZE line has to
      // stay at the end. A scripted EHLO reply replaces the whole list.
      std::string caps = "250-fake.test\r\n250-8BITMIME\r\n";
      if (script.offerStartTls && !conn.secure()) caps += "250-STARTTLS\r\n";
      if (!script.authMechanisms.empty()) caps += "250-AUTH " + script.authMechanisms + "\r\n";
      caps += "250 SIZE 1000000";
      reply("EHLO", caps);
    } else if (verb == "HELO") {
      reply("HELO", "250 fake.test");
    } else if (verb == "STARTTLS") {
      SSL_CTX* ctx;
      {
        std::lock_guard lock(mutex_);
        ctx = tls_;
      }
      if (!ctx || conn.secure()) {
        reply("STARTTLS", "454 TLS not available");
        continue;
      }
      if (!reply("STARTTLS", "220 go ahead")) return;
      // A scripted refusal has been sent by now, so the session carries on in plain text instead
      // of starting a handshake.
      if (script.replies.count("STARTTLS") && script.replies["STARTTLS"].rfind("220", 0) != 0) continue;
      // Bytes that arrived behind the STARTTLS line sit in buf_, where SSL_accept would not see
      // them. A client that did not wait for the 220 is therefore cut off.
      if (conn.HasBufferedInput() || !conn.Upgrade(ctx)) return;
      record([](SmtpSessionLog& l) { l.tls = true; });
    } else if (verb == "AUTH") {
      const std::string rest = command.size() > 5 ? command.substr(5) : "";
      std::string user, password;
      if (Upper(rest).rfind("PLAIN ", 0) == 0) {
        std::string raw = Base64Decode(rest.substr(6));
        // PLAIN carries three fields split by NUL bytes. For "\0ann\0pw", a = 0 and b = 4, giving
        // user "ann" and password "pw". With fewer than two NULs both stay empty.
        auto a = raw.find('\0');
        auto b = a == std::string::npos ? a : raw.find('\0', a + 1);
        if (b != std::string::npos) {
          user = raw.substr(a + 1, b - a - 1);
          password = raw.substr(b + 1);
        }
      } else if (Upper(rest).rfind("LOGIN", 0) == 0) {
        // "LOGIN " is 6 characters, so anything longer already holds the user name and the first
        // prompt is skipped. Lines read after the prompts do not go into commands.
        if (rest.size() > 6) {
          user = Base64Decode(rest.substr(6));  // the user name as an initial response
        } else {
          if (!conn.Write("334 VXNlcm5hbWU6\r\n") || !conn.ReadLine(line)) return;
          user = Base64Decode(Chomp(line));
        }
        if (!conn.Write("334 UGFzc3dvcmQ6\r\n") || !conn.ReadLine(line)) return;
        password = Base64Decode(Chomp(line));
      }
      record([&](SmtpSessionLog& l) {
        l.authUser = user;
        l.authPassword = password;
      });
      // Credentials are logged, not checked. A test that wants a refusal scripts the AUTH reply.
      reply("AUTH", "235 authenticated");
    } else if (verb == "MAIL") {
      reply("MAIL", "250 sender ok");
    } else if (verb == "RCPT") {
      reply("RCPT", "250 recipient ok");
    } else if (verb == "DATA") {
      auto it = script.replies.find("DATA");
      // Without a 354 the client sends no message, so reading one here would swallow its next
      // commands.
      if (it != script.replies.end() && it->second.rfind("354", 0) != 0) {
        reply("DATA", "");
        continue;
      }
      if (!reply("DATA", "354 end with <CRLF>.<CRLF>")) return;
      std::string data;
      for (;;) {
        if (!conn.ReadLine(line)) return;
        if (line == ".\r\n") break;
        data += line;
      }
      record([&](SmtpSessionLog& l) { l.rawData = data; });
      const bool ok = !script.replies.count("END") || script.replies["END"].rfind("250", 0) == 0;
      if (!reply("END", "250 queued as 1")) return;
      // Set after the reply is written, so the client may have its 250 a moment before delivered
      // turns true. Tests should use WaitFor to bridge that gap.
      if (ok) record([](SmtpSessionLog& l) { l.delivered = true; });
    } else if (verb == "QUIT") {
      reply("QUIT", "221 bye");
      return;
    } else if (verb == "RSET" || verb == "NOOP") {
      reply(verb, "250 ok");
    } else {
      reply(verb, "502 unknown command");
    }
  }
}

bool WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key && cert;
  if (ok) {
    // X.509 versions count from zero, so 2 means version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Starting an hour in the past keeps the certificate valid when clocks differ slightly; it
    // ends a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // Clients match an IP address against the subject alternative name, and CA:TRUE lets the same
    // file serve as the trusted root. X509_add_ext stores a copy, so each extension is freed in
    // the loop.
    for (auto [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      ok = ok && ext && X509_add_ext(cert, ext, -1) == 1;
      X509_EXTENSION_free(ext);
    }
    // The signature covers everything set above, so signing comes last.
    ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* c = std::fopen(certFile.c_str(), "w");
    FILE* k = std::fopen(keyFile.c_str(), "w");
    // The key is written without a passphrase, so EnableTls can load it unattended. A failure here
    // can leave empty or partial files behind.
    ok = c && k && PEM_write_X509(c, cert) == 1 &&
         PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c) std::fclose(c);
    if (k) std::fclose(k);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace zv::test
