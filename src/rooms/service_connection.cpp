/*
 * Prepares the settings for the realtime service, connects with them and times reconnections.
 * InitNetwork must come first, since Connect does nothing without it. A failed connection, or a
 * disconnection while isDisconnected is set, puts reconnectAt_ one second ahead, and OnFrameBegin
 * calls Connect once that time is reached.
 */
#include "rooms/service_connection.h"

#include "platform/device/device.h"
#include "platform/net/net_client.h"
#include "platform/store/preferences_store.h"
#include "rooms/menu_screens.h"

namespace zv::game {

ServiceConnection::ServiceConnection(App& app) : app_(app) {}

ServiceConnection::~ServiceConnection() {
  if (!listening_) return;
  if (auto* net = app_.FindService<net::NetClient>()) net->RemoveCallbackTarget(this);
}

void ServiceConnection::InitNetwork(const std::string& userName) {
  net::NetSettings s = app_.Service<net::NetClient>().settings();
  s.host = host;
  s.port = port;
  s.useAlternativeUdpPorts = true;
  s.sendRate = 60;
  s.serializationRate = 20;
  s.backgroundTimeout = 120;
  s.authValues = {{"UserID", wire::Value(userName)}};
  s.userId = userName;
  s.nickName = userName;
  s.preferredRegion = app_.Service<PreferencesStore>().GetInt("Region", 0);
  s.gameVersion = kGameVersion;
  // Only stored here; a connection already open keeps its settings until Connect next passes these
  // on.
  pending_ = s;
  initialized_ = true;
  if (!listening_) {
    app_.Service<net::NetClient>().AddCallbackTarget(this);
    listening_ = true;
  }
}

void ServiceConnection::Connect() {
  if (!initialized_ || !app_.Service<Device>().IsReachable()) return;
  auto& net = app_.Service<net::NetClient>();
  if (net.InRoom()) {
    net.LeaveRoom();
    return;
  }
  if (net.state() != net::ClientState::Disconnected) return;
  if (MenuScreens* screens = MenuScreens::Instance()) screens->ShowWaitingScreen(kLoadingText);
  net.ConnectUsingSettings(pending_);
}

void ServiceConnection::Disconnect() { app_.Service<net::NetClient>().Disconnect(); }

void ServiceConnection::OnConnectedToMaster() {
  isDisconnected = false;
  if (MenuScreens* screens = MenuScreens::Instance()) screens->HideWaitingScreen();
}

void ServiceConnection::OnDisconnected(const std::string&) {
  if (!isDisconnected) return;
  // Cleared so that one request gives one reconnection; a disconnection without the flag schedules
  // nothing.
  isDisconnected = false;
  reconnectAt_ = app_.time().time() + kReconnectDelaySeconds;
}

void ServiceConnection::OnConnectionFailed(const std::string&) {
  reconnectAt_ = app_.time().time() + kReconnectDelaySeconds;
}

void ServiceConnection::OnFrameBegin() {
  if (reconnectAt_ < 0.0 || app_.time().time() < reconnectAt_) return;
  // A negative time means nothing is scheduled. It is reset before Connect, so a failure reported
  // during that call can set a new time that is not overwritten.
  reconnectAt_ = -1.0;
  Connect();
}

}  // namespace zv::game
