#pragma once
// Makes and checks connect cookies: a keyed MAC of the client's address and a time
// window, under a key that lives and dies with the process. Nothing is stored per client.
#include <array>
#include <cstdint>

namespace zv::realtime {

class ConnectCookies {
 public:
  // A cookie stays good for one to two windows.
  static constexpr double kWindowSeconds = 10.0;

  ConnectCookies();
  uint32_t Make(uint32_t host, double now) const { return ForWindow(host, Window(now)); }
  bool Valid(uint32_t host, uint32_t cookie, double now) const {
    int64_t w = Window(now);
    return cookie == ForWindow(host, w) || cookie == ForWindow(host, w - 1);
  }

 private:
  static int64_t Window(double now) { return int64_t(now / kWindowSeconds); }
  uint32_t ForWindow(uint32_t host, int64_t window) const;
  std::array<uint8_t, 32> key_{};
};

}  // namespace zv::realtime
