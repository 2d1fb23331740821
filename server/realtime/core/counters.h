#pragma once
#include <array>
#include <cstdint>

#include "realtime/core/refusal.h"

namespace zv::realtime {

// What the server received and why it dropped what it dropped. Never reset.
struct Counters {
  uint64_t received = 0;
  uint64_t bytesIn = 0;
  uint64_t malformed = 0;   // not msgpack, truncated, trailing bytes, too deep, unsupported types
  uint64_t oversized = 0;
  uint64_t mistyped = 0;    // valid msgpack, wrong shape or field types
  uint64_t unknown = 0;     // unknown message code, or a server-only message from a client
  uint64_t refused = 0;     // well-formed but not allowed now (state, rights, limits)
  uint64_t flooded = 0;     // over the peer's rate
  uint64_t staleStreams = 0;  // records from a sender that no longer controls the view (normal after a hand-over)
  uint64_t streamsRelayed = 0;
  uint64_t sent = 0;
  uint64_t sendFailures = 0;     // messages the transport would not take (the peer is then dropped)
  uint64_t slowPeers = 0;        // peers dropped for not reading what they were sent
  uint64_t helloTimeouts = 0;    // peers dropped for never saying Hello
  uint64_t takenOver = 0;        // connections replaced by the same player's newer one
  std::array<uint64_t, size_t(Refusal::Count)> refusals{};

  void Refuse(Refusal why) {
    ++refused;
    ++refusals[size_t(why)];
  }
  uint64_t refusedFor(Refusal why) const { return refusals[size_t(why)]; }

  uint64_t dropped() const { return malformed + oversized + mistyped + unknown + refused + flooded; }
};

}  // namespace zv::realtime
