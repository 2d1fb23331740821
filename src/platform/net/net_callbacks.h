#pragma once
#include <string>
#include <vector>

#include "platform/net/net_types.h"

namespace zv::net {

// What the service tells the game. Register with NetClient::AddCallbackTarget while
// active and remove on deactivation; every method has an empty default.
class NetCallbacks {
 public:
  virtual ~NetCallbacks() = default;
  virtual void OnConnected() {}
  virtual void OnConnectedToMaster() {}
  virtual void OnConnectionFailed(const std::string& reason) {}
  virtual void OnDisconnected(const std::string& reason) {}
  // The server serves as many users as it may and turned this one away; the
  // disconnection follows.
  virtual void OnUserLimitReached() {}
  virtual void OnRegionListReceived(const std::vector<Region>& regions) {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& changed) {}
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int32_t code, const std::string& message) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int32_t code, const std::string& message) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEnteredRoom(const NetPlayer& player) {}
  virtual void OnPlayerLeftRoom(const NetPlayer& player) {}
  virtual void OnMasterClientSwitched(const NetPlayer& newMaster) {}
  virtual void OnRoomPropertiesUpdate(const Map& changed) {}
  virtual void OnPlayerPropertiesUpdate(const NetPlayer& target, const Map& changed) {}
  virtual void OnFriendListUpdate(const std::vector<wire::FriendInfo>& friends) {}
  virtual void OnOwnershipTransferred(int32_t viewId, int32_t newOwner, int32_t previousOwner) {}
};

}  // namespace zv::net
