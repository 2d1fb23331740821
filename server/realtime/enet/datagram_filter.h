#pragma once
// Checks every raw UDP datagram before ENet parses it. ENet 1.3.17 trusts the counts in
// fragment commands (it allocates a reassembly buffer and bitmap for whatever a
// fragment start declares), takes CONNECTs as fast as they come, and parses junk in
// full; this drops all of that for a few comparisons per datagram.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "realtime/enet/connect_cookie.h"

namespace zv::realtime {

struct DatagramLimits {
  // Largest message a client may send reassembled; the core refuses more than 16 KB.
  uint32_t maxPacketBytes = 64 * 1024;
  // CONNECTs per address: a client retries a few times; a household may start several
  // at once (a burst as large as the connections one address may hold).
  double connectsPerSecond = 8;
  double connectBurst = 32;
  // Addresses remembered for the CONNECT bucket before the table starts afresh.
  size_t maxTrackedAddresses = 65536;
};

class DatagramFilter {
 public:
  using Limits = DatagramLimits;
  enum class Verdict : uint8_t {
    Pass,
    Short,         // shorter than a header or a command it announces
    Compressed,    // we never compress, so nobody honest sends it
    BadPeer,       // a peer id not in use, or from another address than the peer's
    BadCommand,    // unknown command number, or one that may not come here
    BadFragment,   // counts or lengths no honest sender produces
    ConnectFlood,  // more CONNECTs from one address than any client retries
    NoCookie,      // a CONNECT without the address's connect cookie
    Count
  };


  // What the filter needs to know of ENet's peer table.
  struct PeerInfo {
    bool inUse = false;  // not disconnected or a zombie
    uint32_t host = 0;
    uint16_t port = 0;
  };
  using PeerLookup = std::function<PeerInfo(uint16_t peerId)>;

  DatagramFilter() = default;
  explicit DatagramFilter(Limits limits) : limits_(limits) {}

  // `peerCount`: slots in ENet's table. `fromHost`/`fromPort`: the sender, as ENet stores them.
  Verdict Check(const uint8_t* data, size_t size, size_t peerCount, const PeerLookup& peer, uint32_t fromHost,
                uint16_t fromPort, double now);

  uint64_t count(Verdict v) const { return counts_[size_t(v)]; }
  uint64_t dropped() const;

  static const char* Name(Verdict v);

  // The cookie a CONNECT from `host` must carry now.
  uint32_t CookieFor(uint32_t host, double now) const { return cookies_.Make(host, now); }

 private:
  bool AllowConnect(uint32_t host, double now);

  struct Bucket {
    double tokens;
    double last;
  };
  Limits limits_;
  std::unordered_map<uint32_t, Bucket> connects_;
  uint64_t counts_[size_t(Verdict::Count)] = {};
  ConnectCookies cookies_;
};

}  // namespace zv::realtime
