#pragma once
#include <cstdint>
#include <span>

#include "platform/net/wire/messages.h"

namespace zv::realtime {

using PeerId = uint32_t;
using wire::Channel;

// Where the server core's replies go: the ENet front in the real server, queues in the
// in-process transport. One buffer may be sent to many peers at once (relays).
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) = 0;
  virtual void Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) = 0;
  // Ends the peer's connection after what was queued for it.
  virtual void Disconnect(PeerId peer) = 0;
};

}  // namespace zv::realtime
