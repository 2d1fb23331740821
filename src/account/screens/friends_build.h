#pragma once
// The main menu's friends screen: its three lists, their row templates and the password
// prompt for a friend's locked room.
namespace zv {
class GameObject;
class Scene;
}  // namespace zv

namespace zv::game {

class Friends;

void BuildFriendsScreen(Scene& s, GameObject& canvas, Friends& friends);
// The row templates "FriendListItem", "FriendRequestItem", "SearchFriendListItem", once per app.
void RegisterFriendRowTemplates(Scene& s);

}  // namespace zv::game
