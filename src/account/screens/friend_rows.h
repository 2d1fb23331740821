#pragma once
// The rows of the three friends lists: a friend with online state and join button, a
// received request with accept and reject, a found user with an add button.
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv::ui {
class Button;
class Text;
}  // namespace zv::ui

namespace zv::game {

class FriendListItem : public Component {
 public:
  Ref<ui::Text> levelText;
  Ref<ui::Text> nameText;
  Ref<ui::Text> statusText;
  Ref<ui::Button> joinButton;
  std::string roomName;
  bool isPassword = false;

  void JoinRoom();
};

class FriendRequestItem : public Component {
 public:
  int friendID = 0;
  Ref<ui::Text> levelText;
  Ref<ui::Text> nameText;
  Ref<ui::Button> acceptButton;
  Ref<ui::Button> rejectButton;

  void AcceptFriendRequest();
  void RejectFriendRequest();
};

class SearchFriendListItem : public Component {
 public:
  Ref<ui::Text> nameText;
  Ref<ui::Text> levelText;
  Ref<ui::Button> addFriendButton;

  void AddFriend();
};

}  // namespace zv::game
