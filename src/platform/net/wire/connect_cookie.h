#pragma once
// The room server's connect challenge: before an ENet CONNECT, a client asks for a
// cookie with one small datagram and carries the answer in the CONNECT's 32-bit data.
// The server keeps nothing between the two (the cookie is a MAC of the address and a
// time window), so CONNECTs from spoofed or spread addresses take no slot. The answer
// is no larger than the question: the server amplifies nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace zv::wire {

inline constexpr size_t kCookieDatagramBytes = 16;
inline constexpr uint8_t kCookieMagic[4] = {'Z', 'V', 'C', 'K'};
inline constexpr uint8_t kCookieAsk = '?';
inline constexpr uint8_t kCookieAnswer = '!';

inline std::array<uint8_t, kCookieDatagramBytes> CookieRequest() {
  std::array<uint8_t, kCookieDatagramBytes> d{};
  std::memcpy(d.data(), kCookieMagic, 4);
  d[4] = kCookieAsk;
  return d;
}

inline bool IsCookieDatagram(const uint8_t* data, size_t size, uint8_t kind) {
  return size == kCookieDatagramBytes && std::memcmp(data, kCookieMagic, 4) == 0 && data[4] == kind;
}

inline std::array<uint8_t, kCookieDatagramBytes> CookieAnswer(uint32_t cookie) {
  std::array<uint8_t, kCookieDatagramBytes> d{};
  std::memcpy(d.data(), kCookieMagic, 4);
  d[4] = kCookieAnswer;
  for (int i = 0; i < 4; ++i) d[8 + i] = uint8_t(cookie >> (24 - 8 * i));
  return d;
}

inline std::optional<uint32_t> CookieOf(const uint8_t* data, size_t size) {
  if (!IsCookieDatagram(data, size, kCookieAnswer)) return std::nullopt;
  return uint32_t(data[8]) << 24 | uint32_t(data[9]) << 16 | uint32_t(data[10]) << 8 | data[11];
}

}  // namespace zv::wire
