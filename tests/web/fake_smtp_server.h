#pragma once
// A mail server for tests on loopback: one thread, one session at a time, scripted
// replies, and a record of everything each client said.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace zv::test {

struct SmtpScript {
  std::string greeting = "220 fake.test ESMTP";
  // Verb ("EHLO", "MAIL", "RCPT", "DATA", "AUTH", "STARTTLS") or "END" (end of DATA) to
  // the reply line sent instead of the usual one.
  std::map<std::string, std::string> replies;
  bool hang = false;  // accept, then say nothing until ReleaseHangs()
  bool offerStartTls = false;
  std::string authMechanisms = "PLAIN LOGIN";  // empty: no AUTH offered
};

struct SmtpSessionLog {
  std::vector<std::string> commands;  // lines outside DATA, as the client sent them
  std::string rawData;                // DATA as it arrived, dot-stuffed, without the final "."
  std::string authUser, authPassword;
  bool tls = false;
  bool delivered = false;                      // the end of DATA was answered 250
  bool ended = false;                          // the session is over
  bool Sent(const std::string& prefix) const;  // some command starts with prefix
  std::string Message() const;                 // rawData with the dot-stuffing undone
};

class FakeSmtpServer {
 public:
  FakeSmtpServer();
  ~FakeSmtpServer();
  int port() const { return port_; }
  // Sessions take queued scripts in order, then the default one.
  void Queue(SmtpScript script);
  void SetDefault(SmtpScript script);
  // Offers STARTTLS with this certificate and key (PEM files).
  bool EnableTls(const std::string& certFile, const std::string& keyFile);
  void ReleaseHangs();
  // Waits until pred holds for the sessions so far (true) or the timeout passes (false).
  bool WaitFor(const std::function<bool(const std::vector<SmtpSessionLog>&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::vector<SmtpSessionLog> sessions();
  std::vector<SmtpSessionLog> delivered();

 private:
  void Serve();
  void Session(int fd, SmtpScript script, size_t index);

  int listenFd_ = -1;
  int port_ = 0;
  int stopPipe_[2] = {-1, -1};
  int releasePipe_[2] = {-1, -1};
  SSL_CTX* tls_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SmtpScript> queued_;
  SmtpScript default_;
  std::vector<SmtpSessionLog> log_;
  std::thread thread_;
};

// A self-signed certificate for 127.0.0.1 and its key, written as PEM files.
bool WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile);

std::string Base64Decode(const std::string& text);

}  // namespace zv::test
