/*
 * Carries the bytes of a mail session over one non-blocking TCP descriptor, in the clear at first
 * and through OpenSSL once StartTls has run. Connect comes first, then WriteAll and ReadLine in
 * turn, with StartTls between a finished reply and the next command. Each transfer is tried at
 * once; when the kernel or OpenSSL has to wait, WaitFor polls the socket together with the cancel
 * descriptor until the deadline, and the call is repeated. ReadLine takes lines out of buffer_,
 * which Fill tops up from either transport. A failure goes through Fail, which stores the text for
 * error() and returns false.
 */
#include "web/core/smtp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zv::web {
namespace {

// Rounds down to whole milliseconds and gives 0 once the deadline has passed, so poll then looks
// once without waiting and still reports a descriptor that is ready. The cap of 1 << 30 keeps a
// distant deadline within poll's int, and the result is never negative, which poll would take as
// "wait for ever".
int MillisLeft(SmtpSocket::Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SmtpSocket::Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Reports the oldest queued error and empties the rest of this thread's queue, so that a later
// SSL_get_error is not misled by leftovers.
std::string SslErrorText() {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return "TLS failure";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

// OpenSSL writes with write(2): a peer that has gone would raise SIGPIPE and end the
// process. Blocked around each TLS call, and a SIGPIPE it raised is taken back.
class SigpipeGuard {
 public:
  // Remembers whether a SIGPIPE was already waiting before the block: that one belongs to somebody
  // else and must still be delivered afterwards.
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeGuard() {
    if (!wasPending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        // The zero timeout collects the pending signal without waiting. This has to come before
        // the old mask returns, or the signal would be delivered at that moment.
        timespec none{0, 0};
        sigtimedwait(&pipe_, nullptr, &none);
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_, old_;
  bool wasPending_;
};

// AI_NUMERICHOST keeps getaddrinfo from asking any name server: it succeeds just for a written-out
// IPv4 or IPv6 address.
bool IsIpLiteral(const std::string& host) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* res = nullptr;
  const bool ip = getaddrinfo(host.c_str(), nullptr, &hints, &res) == 0;
  if (res) freeaddrinfo(res);
  return ip;
}

}  // namespace

SmtpSocket::~SmtpSocket() {
  Close();
}

// Can be called repeatedly, since each handle is cleared once released. The TLS objects go before
// the descriptor they use. error_ is left alone, so the reason for a failure can still be read
// afterwards.
void SmtpSocket::Close() {
  if (ssl_) {
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (ctx_) {
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  buffer_.clear();
}

bool SmtpSocket::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

// True means that the transfer is worth repeating, not that it will succeed: a socket error or
// hang-up also ends the poll, and the next send, recv or TLS call reports it.
bool SmtpSocket::WaitFor(Wait what, Clock::time_point deadline) {
  for (;;) {
    pollfd fds[2] = {{fd_, static_cast<short>(what == Wait::Read ? POLLIN : POLLOUT), 0}, {cancelFd_, POLLIN, 0}};
    int n = ::poll(fds, cancelFd_ >= 0 ? 2 : 1, MillisLeft(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(std::string("poll: ") + std::strerror(errno));
    if (n == 0) return Fail("timed out");
    // Checked before the socket, so a cancel wins even when data is ready too. Connect compares
    // against this exact text.
    if (cancelFd_ >= 0 && fds[1].revents) return Fail("cancelled");
    return true;
  }
}

// Tries the resolved addresses in the order given until one accepts. All of them share one
// deadline, so time spent on the first is gone for the next. On failure the reason recorded last
// is reported, and no descriptor stays open.
bool SmtpSocket::Connect(const std::string& host, int port, Clock::time_point deadline) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
    return Fail(std::string("cannot resolve host: ") + gai_strerror(rc));
  }
  std::string last = "no address";
  for (addrinfo* a = list; a; a = a->ai_next) {
    fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd_ < 0) continue;
    int rc = ::connect(fd_, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      if (WaitFor(Wait::Write, deadline)) {
        // Writable just means that the attempt has ended; SO_ERROR tells whether it ended in a
        // connection or, for example, in a refusal.
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        rc = err == 0 ? 0 : -1;
        if (err) last = std::strerror(err);
      } else {
        last = error_;
      }
    } else if (rc != 0) {
      last = std::strerror(errno);
    }
    if (rc == 0) {
      // Commands are short and each waits for its reply, so they should leave at once rather than
      // be held back to be joined with more data.
      int one = 1;
      setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      freeaddrinfo(list);
      return true;
    }
    ::close(fd_);
    fd_ = -1;
    // The cancel descriptor would stop the wait for the next address as well.
    if (error_ == "cancelled") break;
  }
  freeaddrinfo(list);
  return Fail("cannot connect: " + last);
}

bool SmtpSocket::StartTls(const std::string& host, const std::string& caFile, Clock::time_point deadline) {
  // Bytes left here arrived unencrypted, yet ReadLine would later hand them out as if they had
  // come through TLS.
  if (!buffer_.empty()) return Fail("data before the TLS handshake");  // injected by a peer in the clear
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_) return Fail(SslErrorText());
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  const int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(ctx_)
                                    : SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr);
  if (loaded != 1) return Fail("cannot load CA certificates: " + SslErrorText());
  ssl_ = SSL_new(ctx_);
  if (!ssl_) return Fail(SslErrorText());
  SSL_set_fd(ssl_, fd_);
  // An address is matched against the certificate's IP entries. A name is matched against its host
  // names and is also sent as SNI, which does not allow addresses.
  if (IsIpLiteral(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl_, host.c_str());
    SSL_set1_host(ssl_, host.c_str());
  }
  for (;;) {
    SigpipeGuard guard;
    int rc = SSL_connect(ssl_);
    if (rc == 1) return true;
    // Must directly follow the TLS call: it reads the same error queue that other OpenSSL calls
    // change.
    int err = SSL_get_error(ssl_, rc);
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      if (!WaitFor(err == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, deadline)) return false;
      continue;
    }
    // A rejected certificate is named first, because it says more than the general handshake error
    // in the queue.
    long verify = SSL_get_verify_result(ssl_);
    std::string why =
        verify != X509_V_OK ? std::string("certificate: ") + X509_verify_cert_error_string(verify) : SslErrorText();
    return Fail("TLS handshake failed: " + why);
  }
}

// Advances `done` by what was accepted: of 1000 bytes with 600 taken, the next round offers the
// last 400. After a TLS wait `done` is unchanged, so SSL_write_ex is repeated with the same
// pointer and length, as OpenSSL requires.
bool SmtpSocket::WriteAll(const std::string& data, Clock::time_point deadline) {
  size_t done = 0;
  while (done < data.size()) {
    if (ssl_) {
      size_t wrote = 0;
      SigpipeGuard guard;
      int rc = SSL_write_ex(ssl_, data.data() + done, data.size() - done, &wrote);
      if (rc == 1) {
        done += wrote;
        continue;
      }
      int err = SSL_get_error(ssl_, rc);
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        // Either direction can be wanted whatever the operation, since TLS may have to read
        // protocol records before it can write.
        if (!WaitFor(err == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, deadline)) return false;
        continue;
      }
      return Fail("TLS write: " + SslErrorText());
    }
    ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!WaitFor(Wait::Write, deadline)) return false;
    } else {
      return Fail(std::string("send: ") + std::strerror(errno));
    }
  }
  return true;
}

bool SmtpSocket::Fill(Clock::time_point deadline) {
  char buf[4096];
  for (;;) {
    if (ssl_) {
      size_t got = 0;
      SigpipeGuard guard;
      int rc = SSL_read_ex(ssl_, buf, sizeof buf, &got);
      if (rc == 1) {
        buffer_.append(buf, got);
        return true;
      }
      int err = SSL_get_error(ssl_, rc);
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        if (!WaitFor(err == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, deadline)) return false;
        continue;
      }
      if (err == SSL_ERROR_ZERO_RETURN) return Fail("connection closed");
      return Fail("TLS read: " + SslErrorText());
    }
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n > 0) {
      buffer_.append(buf, static_cast<size_t>(n));
      return true;
    }
    if (n == 0) return Fail("connection closed");
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (!WaitFor(Wait::Read, deadline)) return false;
      continue;
    }
    return Fail(std::string("recv: ") + std::strerror(errno));
  }
}

// The limit counts a CR but not the LF. With "250 OK\r\n" in the buffer, lf is 7, the line becomes
// "250 OK" and 8 bytes are removed; what follows stays for the next call.
bool SmtpSocket::ReadLine(std::string& line, size_t maxBytes, Clock::time_point deadline) {
  for (;;) {
    size_t lf = buffer_.find('\n');
    if (lf != std::string::npos) {
      if (lf > maxBytes) return Fail("reply line too long");
      line = buffer_.substr(0, lf > 0 && buffer_[lf - 1] == '\r' ? lf - 1 : lf);
      buffer_.erase(0, lf + 1);
      return true;
    }
    // Without this check a peer that never sends a line end could make the buffer grow until the
    // deadline.
    if (buffer_.size() > maxBytes) return Fail("reply line too long");
    if (!Fill(deadline)) return false;
  }
}

}  // namespace zv::web
