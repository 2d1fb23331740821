#pragma once
// A TCP connection to a mail server that can switch to TLS in place (STARTTLS). Every
// operation has a deadline and gives up early when the cancel descriptor turns readable.
#include <chrono>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace zv::web {

class SmtpSocket {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SmtpSocket(int cancelFd = -1) : cancelFd_(cancelFd) {}
  ~SmtpSocket();
  SmtpSocket(const SmtpSocket&) = delete;
  SmtpSocket& operator=(const SmtpSocket&) = delete;

  // Each returns false with error() set.
  bool Connect(const std::string& host, int port, Clock::time_point deadline);
  // Verifies the certificate against `caFile` (empty: the system's roots) and `host`.
  bool StartTls(const std::string& host, const std::string& caFile, Clock::time_point deadline);
  bool WriteAll(const std::string& data, Clock::time_point deadline);
  // One line without its CRLF; lines longer than `maxBytes` fail.
  bool ReadLine(std::string& line, size_t maxBytes, Clock::time_point deadline);
  void Close();

  bool secure() const { return ssl_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  enum class Wait { Read, Write };
  bool WaitFor(Wait what, Clock::time_point deadline);
  // Reads what is there into buffer_; false on end, error, timeout or cancel.
  bool Fill(Clock::time_point deadline);
  bool Fail(std::string why);

  int fd_ = -1;
  int cancelFd_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string buffer_;
  std::string error_;
};

}  // namespace zv::web
