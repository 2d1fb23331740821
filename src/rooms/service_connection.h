#pragma once
// The app's link to the realtime service as the login hands it over: the service
// settings made from the profile, connecting with the game version, and the
// reconnection a username change asks for. The menu's connection manager (regions,
// matchmaking) builds on this.
#include <cstdint>
#include <string>

#include "platform/core/app.h"
#include "platform/net/net_callbacks.h"

namespace zv::game {

inline constexpr const char* kGameVersion = "Tormivale_v4.0";
// The local launcher's zorvanes-realtime; a release build points this at its host.
inline constexpr const char* kRealtimeHost = "127.0.0.1";
inline constexpr std::uint16_t kRealtimePort = 5055;
// A disconnection asked for by a username change is followed by a new connection this late.
inline constexpr double kReconnectDelaySeconds = 1.0;

class ServiceConnection : public AppService, private net::NetCallbacks {
 public:
  explicit ServiceConnection(App& app);
  ~ServiceConnection() override;

  std::string host = kRealtimeHost;
  std::uint16_t port = kRealtimePort;
  // Set before a disconnection that must be followed by a reconnection.
  bool isDisconnected = false;

  // User id and nick name are the user name; region from the preferences ("Region").
  void InitNetwork(const std::string& userName);
  // Nothing without network; connects when not connected; leaves the room when in one.
  void Connect();
  void Disconnect();
  bool initialized() const { return initialized_; }

  void OnFrameBegin() override;

 private:
  void OnConnectedToMaster() override;
  void OnDisconnected(const std::string& reason) override;
  void OnConnectionFailed(const std::string& reason) override;

  App& app_;
  net::NetSettings pending_;
  bool initialized_ = false;
  bool listening_ = false;
  double reconnectAt_ = -1.0;
};

}  // namespace zv::game
