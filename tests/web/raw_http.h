#pragma once
// A bare TCP client for what an HTTP library hides: a chosen source address, bytes sent
// in any pieces, several requests in one write, replies read one by one.
#include <chrono>
#include <optional>
#include <string>

namespace zv::test {

struct RawReply {
  int status = 0;
  std::string headers;  // the header block, lower-cased names as sent
  std::string body;
};

class RawConnection {
 public:
  // Connects from `sourceAddress` (any 127.x.y.z) to 127.0.0.1:port; connected() tells.
  RawConnection(int port, const std::string& sourceAddress = "127.0.0.1");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(const std::string& bytes);
  // The next reply; nothing when the connection closed or nothing came within `timeout`.
  // A HEAD reply has no body whatever its Content-Length says.
  std::optional<RawReply> Read(std::chrono::milliseconds timeout, bool head = false);
  // True when the server closed the connection (or reset it) within `timeout`.
  bool ClosedWithin(std::chrono::milliseconds timeout);

 private:
  bool Fill(std::chrono::steady_clock::time_point deadline);
  int fd_ = -1;
  bool eof_ = false;
  std::string buffer_;
};

// Raises this process's open-file limit to at least `wanted`; false when it cannot.
bool RaiseOpenFileLimit(size_t wanted);

}  // namespace zv::test
