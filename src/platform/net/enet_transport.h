#pragma once
#include <memory>
#include <string>

#include "platform/net/transport.h"

namespace zv::net {

// ENet to a zorvanes-realtime server: channel 0 reliable, channel 1 unreliable sequenced.
class EnetTransport : public Transport {
 public:
  EnetTransport(std::string host, uint16_t port, double timeoutSeconds);
  ~EnetTransport() override;

  bool Connect(std::string& error) override;
  void Disconnect() override;
  void Send(wire::Channel ch, std::span<const uint8_t> bytes) override;
  void Flush() override;
  void Poll(std::vector<TransportEvent>& out) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool pendingLocalClose_ = false;  // closed while still asking for the cookie
};

}  // namespace zv::net
