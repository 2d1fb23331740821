#pragma once
// Where the room service is and the game version this build speaks to it: the app's
// setting, which the launcher points at the local zorvanes-realtime it started.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/app.h"

namespace zv::game {

inline constexpr const char* kGameVersion = "Tormivale_v4.0";
// The local launcher's zorvanes-realtime; a release build points this at its host.
inline constexpr const char* kRealtimeHost = "127.0.0.1";
inline constexpr std::uint16_t kRealtimePort = 5055;

class RealtimeConfig : public AppService {
 public:
  explicit RealtimeConfig(App&) {}
  std::string host = kRealtimeHost;
  std::uint16_t port = kRealtimePort;
  // "HOST:PORT"; without a colon only the host changes.
  void SetAddress(const std::string& address) {
    const size_t colon = address.rfind(':');
    host = address.substr(0, colon);
    if (colon != std::string::npos) port = static_cast<std::uint16_t>(std::atoi(address.c_str() + colon + 1));
  }
};

}  // namespace zv::game
