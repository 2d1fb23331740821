#pragma once
// How NetClient reaches a room server: ENet to a real one, or the in-process hub
// (the server core inside a test) behind the same interface.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/wire/messages.h"
#include "platform/net/wire/value_codec.h"

namespace zv::net {

struct TransportEvent {
  enum class Kind : uint8_t { Connected, Disconnected, Received };
  Kind kind = Kind::Received;
  wire::Channel channel = wire::Channel::Reliable;
  wire::Bytes bytes;
  std::string reason;  // Disconnected: why, in words
  wire::DisconnectReason code = wire::DisconnectReason::None;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Starts connecting; the outcome arrives as an event. False when it cannot even start.
  virtual bool Connect(std::string& error) = 0;
  virtual void Disconnect() = 0;
  virtual void Send(wire::Channel ch, std::span<const uint8_t> bytes) = 0;
  // Pushes out what Send queued.
  virtual void Flush() = 0;
  // Appends what arrived since the last call, in order.
  virtual void Poll(std::vector<TransportEvent>& out) = 0;
};

}  // namespace zv::net
