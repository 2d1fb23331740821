#include "realtime/enet/datagram_filter.h"

#include <algorithm>

namespace zv::realtime {

namespace {
// ENet's wire layout (protocol.h): big-endian fields, fixed command sizes.
constexpr uint16_t kFlagCompressed = 1 << 14;
// Set when two bytes of sent time follow the first header word, so commands start at byte 4
// instead of 2.
constexpr uint16_t kFlagSentTime = 1 << 15;
constexpr uint16_t kPeerIdMask = 0x0FFF;
constexpr uint16_t kNoPeer = 0x0FFF;  // CONNECT comes before a peer exists
constexpr uint8_t kCommandMask = 0x0F;
enum Command : uint8_t {
  kAcknowledge = 1,
  kConnect = 2,
  kVerifyConnect = 3,
  kDisconnect = 4,
  kPing = 5,
  kSendReliable = 6,
  kSendUnreliable = 7,
  kSendFragment = 8,
  kSendUnsequenced = 9,
  kBandwidthLimit = 10,
  kThrottleConfigure = 11,
  kSendUnreliableFragment = 12,
  kCommandCount = 13,
};
// Indexed by command number, in bytes, including the 4-byte command header but not the payload;
// entry 0 only fills the place of a number Check refuses.
constexpr size_t kCommandSize[kCommandCount] = {0, 8, 48, 44, 8, 4, 6, 8, 24, 8, 12, 16, 24};
// The smallest fragment an honest sender writes: ENet's minimum MTU less the header
// (with sent time) and the fragment command.
constexpr uint32_t kMinFragmentBytes = 576 - 4 - 24;

// Reads byte by byte, so the pointer needs no alignment; the caller must have checked the length
// first.
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
}  // namespace

const char* DatagramFilter::Name(Verdict v) {
  switch (v) {
    case Verdict::Pass: return "pass";
    case Verdict::Short: return "short";
    case Verdict::Compressed: return "compressed";
    case Verdict::BadPeer: return "bad-peer";
    case Verdict::BadCommand: return "bad-command";
    case Verdict::BadFragment: return "bad-fragment";
    case Verdict::ConnectFlood: return "connect-flood";
    case Verdict::NoCookie: return "no-cookie";
    case Verdict::Count: break;
  }
  return "?";
}

// Starts at 1 because Pass is verdict 0.
uint64_t DatagramFilter::dropped() const {
  uint64_t n = 0;
  for (size_t i = 1; i < size_t(Verdict::Count); ++i) n += counts_[i];
  return n;
}

bool DatagramFilter::AllowConnect(uint32_t host, double now) {
  // Bounds memory: a new address arriving at a full table empties it, which also gives the others
  // a full burst again. An address already in the table doesn't trigger this.
  if (connects_.size() >= limits_.maxTrackedAddresses && !connects_.count(host)) connects_.clear();
  auto [it, fresh] = connects_.try_emplace(host, Bucket{limits_.connectBurst, now});
  Bucket& b = it->second;
  // Refills for the time passed, up to the burst. At the default 20 per second, an empty bucket
  // holds one token again after 0.05 s. A clock that steps back adds nothing.
  b.tokens = std::min(limits_.connectBurst, b.tokens + std::max(0.0, now - b.last) * limits_.connectsPerSecond);
  b.last = now;
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

DatagramFilter::Verdict DatagramFilter::Check(const uint8_t* data, size_t size, size_t peerCount,
                                              const PeerLookup& peer, uint32_t fromHost, uint16_t fromPort,
                                              double now) {
  auto verdict = [&](Verdict v) {
    ++counts_[size_t(v)];
    return v;
  };
  if (size < 2) return verdict(Verdict::Short);
  uint16_t word = Be16(data);
  if (word & kFlagCompressed) return verdict(Verdict::Compressed);
  size_t at = (word & kFlagSentTime) ? 4 : 2;
  if (size < at) return verdict(Verdict::Short);
  uint16_t peerId = word & kPeerIdMask;
  bool connecting = peerId == kNoPeer;
  if (!connecting) {
    if (peerId >= peerCount) return verdict(Verdict::BadPeer);
    PeerInfo info = peer(peerId);
    if (!info.inUse || info.host != fromHost || info.port != fromPort) return verdict(Verdict::BadPeer);
  }
  if (at >= size) return verdict(Verdict::Short);
  size_t commands = 0;
  while (at < size) {
    if (size - at < 4) return verdict(Verdict::Short);
    const uint8_t* c = data + at;
    uint8_t number = c[0] & kCommandMask;
    if (number == 0 || number >= kCommandCount) return verdict(Verdict::BadCommand);
    size_t length = kCommandSize[number];
    if (size - at < length) return verdict(Verdict::Short);
    // Without a peer only CONNECT means anything; a peer never sends CONNECT again.
    if (connecting != (number == kConnect)) return verdict(Verdict::BadCommand);
    if (number == kVerifyConnect) return verdict(Verdict::BadCommand);  // only servers send it
    // The address proved it receives what is sent to it; a spoofed one never sees its cookie.
    if (number == kConnect && !cookies_.Valid(fromHost, Be32(c + 44), now)) return verdict(Verdict::NoCookie);
    size_t payload = 0;
    switch (number) {
      case kSendReliable: payload = Be16(c + 4); break;
      case kSendUnreliable:
      case kSendUnsequenced: payload = Be16(c + 6); break;
      case kSendFragment:
      case kSendUnreliableFragment: {
        uint32_t fragmentLength = Be16(c + 6);
        uint32_t fragmentCount = Be32(c + 8);
        uint32_t fragmentNumber = Be32(c + 12);
        uint32_t totalLength = Be32(c + 16);
        uint32_t fragmentOffset = Be32(c + 20);
        uint32_t needed = (totalLength + kMinFragmentBytes - 1) / kMinFragmentBytes;
        if (totalLength == 0 || totalLength > limits_.maxPacketBytes || fragmentCount == 0 ||
            fragmentCount > needed || fragmentNumber >= fragmentCount || fragmentOffset >= totalLength ||
            fragmentLength > totalLength - fragmentOffset) {
          return verdict(Verdict::BadFragment);
        }
        payload = fragmentLength;
        break;
      }
      default: break;
    }
    if (size - at - length < payload) return verdict(Verdict::Short);
    at += length + payload;
    ++commands;
  }
  if (connecting && (commands != 1 || !AllowConnect(fromHost, now))) {
    return verdict(commands != 1 ? Verdict::BadCommand : Verdict::ConnectFlood);
  }
  return verdict(Verdict::Pass);
}

}  // namespace zv::realtime
