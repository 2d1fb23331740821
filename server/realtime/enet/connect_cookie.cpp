#include "realtime/enet/connect_cookie.h"

#include <cstring>
#include <stdexcept>

#include <sodium.h>

namespace zv::realtime {

ConnectCookies::ConnectCookies() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  randombytes_buf(key_.data(), key_.size());
}

uint32_t ConnectCookies::ForWindow(uint32_t host, int64_t window) const {
  uint8_t in[12];
  std::memcpy(in, &host, 4);
  std::memcpy(in + 4, &window, 8);
  uint8_t mac[crypto_generichash_BYTES_MIN];
  crypto_generichash(mac, sizeof mac, in, sizeof in, key_.data(), key_.size());
  uint32_t cookie = uint32_t(mac[0]) << 24 | uint32_t(mac[1]) << 16 | uint32_t(mac[2]) << 8 | mac[3];
  return cookie == 0 ? 1 : cookie;  // 0 is what a client without a cookie sends
}

}  // namespace zv::realtime
