#pragma once
// The friends screen: the friend list with each friend's online state and room (the room
// service's friend lookup, keyed by user name) and a join button for a joinable room, the
// friend requests received with accept and reject, and a user search that sends requests.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/net/net_callbacks.h"
#include "platform/routine/routine.h"

namespace zv::ui {
class InputField;
class ScrollRect;
class Text;
}  // namespace zv::ui

namespace zv::game {

class FriendListItem;
class FriendRequestItem;
class SearchFriendListItem;

// One user of a friends reply.
struct FriendUser {
  int userID = 0;
  std::string userName;
  int goals = 0;
};
// "GetFriends.php" and "GetPendingRequest.php": each element's first three values are the
// user id, name and goals, whatever their keys. "SearchFriends.php": the keys "UserID",
// "Username", "Goals". Nothing when the reply is not a JSON array of objects; an element
// without a readable id is skipped.
std::optional<std::vector<FriendUser>> ReadFriendUsers(std::string_view reply);
std::optional<std::vector<FriendUser>> ReadFoundUsers(std::string_view reply);

// "Matching 3 / 6" for a friend's listed room: its players plus its bots ("AICount").
int RoomHeadCount(const net::RoomInfo& room);

// What a friend's row shows for one answer of the friend lookup, given the lobby's rooms.
struct FriendPresence {
  bool online = false;  // online rows go to the top, offline ones to the bottom
  std::string status;
  bool joinable = false;  // the join button shows, with the room below
  std::string roomName;
  bool isPassword = false;  // locked: the join asks for the password
};
FriendPresence ReadPresence(const wire::FriendInfo& info, const std::vector<net::RoomInfo>& rooms);

class Friends : public Component, private net::NetCallbacks {
 public:
  static Friends* Instance();

  Ref<GameObject> friendsScreen;
  Ref<GameObject> friendListPanel, friendRequestPanel, searchFriendPanel;
  Ref<ui::ScrollRect> searchFriendList;
  Ref<ui::InputField> searchFriendInputField;
  Ref<ui::ScrollRect> friendRequestList;
  Ref<ui::ScrollRect> friendList;
  std::string friendListItemTemplate = "FriendListItem";
  std::string friendRequestItemTemplate = "FriendRequestItem";
  std::string searchFriendListItemTemplate = "SearchFriendListItem";

  std::vector<std::string> friends;
  std::map<std::string, Ref<FriendListItem>> friendListItems;
  std::map<int, Ref<FriendRequestItem>> friendRequestListItems;
  std::map<int, Ref<SearchFriendListItem>> searchFriendsList;

  // The screen and its three lists (0 friends, 1 requests, 2 search).
  void OpenFriendsScreen();
  void CloseFriendsScreen();
  void ShowList(int list);

  void GetAllFriends();
  void CloseFriendList();
  void OpenFriendList();
  void GetPendingFriendRequests();
  void AcceptFriendRequest(int friendID, const std::string& name);
  void RejectFriendRequest(int friendID, const std::string& name);
  void SearchFriend();
  void SendFriendRequest(const std::string& name);
  // A friend row's join, through the menu's connection manager: straight in without a
  // password, else its password prompt.
  void JoinFriendRoom(const std::string& roomName, bool locked);

  bool busy() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnFriendListUpdate(const std::vector<wire::FriendInfo>& results) override;
  void OnJoinedRoom() override;

  Routine FriendListRoutine();
  Routine PendingRequestsRoutine();
  Routine AcceptRoutine(int friendID, std::string name);
  Routine RejectRoutine(int friendID, std::string name);
  Routine SearchRoutine(std::string text);
  Routine SendRequestRoutine(std::string name);
  template <class Row>
  Row* MakeRow(const std::string& templateName, ui::ScrollRect* list, const std::string& name);
  void ClearRequestRows();

  RoutineId listRoutine_, requestRoutine_, searchRoutine_, sendRoutine_;
  uint64_t lookupFrame_ = UINT64_MAX;  // the frame of the last lookup sent
  bool listening_ = false;
};

}  // namespace zv::game
