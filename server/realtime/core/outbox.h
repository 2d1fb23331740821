#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/net/wire/messages.h"

namespace zv::realtime {

using PeerId = uint32_t;
using wire::Channel;
using wire::DisconnectReason;

// Where the server core's replies go: the ENet front in the real server, queues in the
// in-process transport. One buffer may be sent to many peers at once (relays).
class Outbox {
 public:
  virtual ~Outbox() = default;
  // False when the message cannot be sent (too large for the transport): the caller
  // must not carry on as if the peer had it. Unknown or departed peers are skipped.
  virtual bool Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) = 0;
  virtual bool Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) = 0;
  // Bytes queued for the peer that it has not yet taken (sent and unacknowledged included).
  virtual size_t Backlog(PeerId) const { return 0; }
  // Ends the peer's connection after what was queued for it.
  virtual void Disconnect(PeerId peer, DisconnectReason reason) = 0;
};

}  // namespace zv::realtime
