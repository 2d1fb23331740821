// libFuzzer target for the raw-datagram filter that runs before ENet parses anything:
// any bytes, against a peer table of a few live slots, must yield a verdict without a
// crash, and a datagram it passes must be one ENet can walk: every command whole, every
// fragment's counts and lengths within the bounds the filter promises.
#include <cstdint>
#include <cstring>

#include "realtime/enet/datagram_filter.h"

using zv::realtime::DatagramFilter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr size_t kPeers = 8;
  DatagramFilter::Limits limits;
  DatagramFilter filter(limits);
  // Slots 0..3 are in use by 127.0.0.1:5000 + slot; the rest are free.
  auto lookup = [](uint16_t id) {
    DatagramFilter::PeerInfo p;
    p.inUse = id < 4;
    p.host = 0x0100007F;
    p.port = uint16_t(5000 + id);
    return p;
  };
  // The first byte picks the sender's port, so that both matching and foreign senders occur.
  uint16_t port = size > 0 ? uint16_t(5000 + data[0] % 6) : 5000;
  const uint8_t* datagram = size > 0 ? data + 1 : data;
  size_t n = size > 0 ? size - 1 : 0;
  for (int round = 0; round < 2; ++round) {
    auto v = filter.Check(datagram, n, kPeers, lookup, 0x0100007F, port, 1.0 + round);
    if (v != DatagramFilter::Verdict::Pass) continue;
    // Walk it the way ENet does; a passed datagram never runs past its end.
    if (n < 2) __builtin_trap();
    uint16_t word = uint16_t(datagram[0] << 8 | datagram[1]);
    size_t at = (word & 0x8000) ? 4 : 2;
    static constexpr size_t kSize[13] = {0, 8, 48, 44, 8, 4, 6, 8, 24, 8, 12, 16, 24};
    while (at < n) {
      uint8_t c = datagram[at] & 0x0F;
      if (c == 0 || c >= 13 || at + kSize[c] > n) __builtin_trap();
      const uint8_t* p = datagram + at;
      size_t payload = 0;
      if (c == 6) payload = size_t(p[4] << 8 | p[5]);
      if (c == 7 || c == 9) payload = size_t(p[6] << 8 | p[7]);
      if (c == 8 || c == 12) {
        payload = size_t(p[6] << 8 | p[7]);
        uint32_t count = uint32_t(p[8]) << 24 | uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11];
        uint32_t total = uint32_t(p[16]) << 24 | uint32_t(p[17]) << 16 | uint32_t(p[18]) << 8 | p[19];
        if (total > limits.maxPacketBytes || count == 0 || count > total) __builtin_trap();
      }
      at += kSize[c] + payload;
    }
    if (at != n) __builtin_trap();
  }
  return 0;
}
