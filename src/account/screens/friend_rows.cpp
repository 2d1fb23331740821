#include "account/screens/friend_rows.h"

#include "account/screens/friends.h"
#include "platform/ui/text.h"

namespace zv::game {

namespace {
// An unset label yields an empty name instead of a null access.
std::string Name(const Ref<ui::Text>& label) { return label ? label->text : std::string(); }
}  // namespace

void FriendListItem::JoinRoom() {
  if (Friends* f = Friends::Instance()) f->JoinFriendRoom(roomName, isPassword);
}

void FriendRequestItem::AcceptFriendRequest() {
  if (Friends* f = Friends::Instance()) f->AcceptFriendRequest(friendID, Name(nameText));
}

void FriendRequestItem::RejectFriendRequest() {
  if (Friends* f = Friends::Instance()) f->RejectFriendRequest(friendID, Name(nameText));
}

void SearchFriendListItem::AddFriend() {
  if (Friends* f = Friends::Instance()) f->SendFriendRequest(Name(nameText));
}

}  // namespace zv::game
