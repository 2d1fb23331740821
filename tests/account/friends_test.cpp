// Friends: what a row shows for each answer of the friend lookup, reading the backend's
// user lists, and the screen's requests, accept, reject, search and add against a real
// zorvanes-web, as two players see them.
#include <gtest/gtest.h>

#include "account/screens/friend_rows.h"
#include "account/screens/friends.h"
#include "account/screens/friends_build.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "progression/notification.h"
#include "progression/player_data.h"
#include "rooms/menu_screens.h"
#include "support/toasts.h"
#include "support/web_app.h"
#include "web/server_process.h"

namespace zv::game {
namespace {

using test_support::StepUntil;

// With the default props the room has neither a "Password" nor an "AICount" key, which the lookup
// treats differently from a key that is present. max is narrowed to one byte, so keep it within 0
// to 255.
net::RoomInfo Room(const std::string& name, int players, int max, bool open, wire::Map props = {}) {
  net::RoomInfo r;
  r.name = name;
  r.playerCount = players;
  r.maxPlayers = wire::Byte{static_cast<uint8_t>(max)};
  r.isOpen = open;
  r.properties = std::move(props);
  return r;
}

TEST(FriendPresence, StatusAndJoinButtonForEachAnswer) {
  const std::vector<net::RoomInfo> rooms = {
      Room("Full4", 4, 4, true, {{"Locked", wire::Value(false)}}),
      Room("Six", 3, 6, true, {{"Locked", wire::Value(false)}, {"AICount", wire::Value(int32_t{1})}}),
      // A lobby its players and bots fill is closed, yet listed: still matching.
      Room("FullLobby", 2, 4, false, {{"Locked", wire::Value(false)}, {"AICount", wire::Value(int32_t{2})}}),
      Room("Locked", 1, 8, true, {{"Locked", wire::Value(true)}}),
      Room("NoKey", 1, 4, true),
      Room("BotsFill", 2, 4, true, {{"AICount", wire::Value(int32_t{2})}}),
  };
  struct Case {
    const char* name;
    wire::FriendInfo info;
    bool online;
    const char* status;
    bool joinable;
    bool isPassword;
  } cases[] = {
      {"offline", {"a", false, ""}, false, "Offline", false, false},
      {"online in the lobby", {"a", true, ""}, true, "Online", false, false},
      {"full 4-place room", {"a", true, "Full4"}, true, "Matching 4 / 4", false, false},
      {"6 places, 3 players and a bot", {"a", true, "Six"}, true, "Matching 4 / 6", true, false},
      {"closed full lobby", {"a", true, "FullLobby"}, true, "Matching 4 / 4", false, false},
      {"hidden room (a match, not listed)", {"a", true, "Hidden"}, true, "Online", false, false},
      {"locked room", {"a", true, "Locked"}, true, "Matching 1 / 8", true, true},
      {"room without the flag", {"a", true, "NoKey"}, true, "Matching 1 / 4", true, false},
      {"bots fill the room", {"a", true, "BotsFill"}, true, "Matching 4 / 4", false, false},
  };
  for (const Case& c : cases) {
    const FriendPresence p = ReadPresence(c.info, rooms);
    EXPECT_EQ(p.online, c.online) << c.name;
    EXPECT_EQ(p.status, c.status) << c.name;
    EXPECT_EQ(p.joinable, c.joinable) << c.name;
    if (!c.joinable) continue;
    EXPECT_EQ(p.roomName, c.info.room) << c.name;
    EXPECT_EQ(p.isPassword, c.isPassword) << c.name;
  }
}

TEST(FriendUsers, PositionalAndKeyedLists) {
  // Values are taken by position, whatever their keys, and numbers may arrive as strings:
  // {"a":"9","b":"Bo","c":"3"} gives id 9. Of the four elements, "Short" has two values and "Bad"
  // has an id that isn't a number, so two remain.
  auto positional = ReadFriendUsers(R"([{"UserID":4,"Username":"Ann","Goals":125},{"a":"9","b":"Bo","c":"3"},)"
                                    R"({"UserID":5,"Username":"Short"},{"UserID":"x","Username":"Bad","Goals":1}])");
  ASSERT_TRUE(positional);
  ASSERT_EQ(positional->size(), 2u) << "an element with fewer than three values or no id is skipped";
  EXPECT_EQ((*positional)[0].userName, "Ann");
  EXPECT_EQ((*positional)[0].goals, 125);
  EXPECT_EQ((*positional)[1].userID, 9);
  // This reader goes by key. Goals comes first in the text, so reading by position would have
  // taken 7 as the id.
  auto keyed = ReadFoundUsers(R"([{"Goals":7,"Username":"Cy","UserID":12}])");
  ASSERT_TRUE(keyed && keyed->size() == 1u);
  EXPECT_EQ((*keyed)[0].userID, 12);
  EXPECT_EQ((*keyed)[0].userName, "Cy");
  EXPECT_EQ((*keyed)[0].goals, 7);
  // A plain sentence in place of JSON gives no list at all, which callers can tell apart from an
  // empty list.
  EXPECT_FALSE(ReadFriendUsers("No Friends Yet"));
}

// One player's menu with the friends screen, on a real backend.
struct Player {
  Player(const std::string& base, const std::string& dir, const std::string& name) {
    // The callback captures this and fills in screens and friends, so a Player must stay where it
    // was constructed for as long as the callback can run.
    app = test_support::MenuApp(
        dir, base,
        [this](Scene& s, GameObject& canvas) {
          GameObject* managers = s.CreateObject("Managers");
          screens = managers->AddComponent<MenuScreens>();
          screens->waitingScreen.Reset(s.CreateObject("WaitingScreen", &canvas));
          // Starts hidden, the same state Do() expects to find again after each action.
          screens->waitingScreen->SetActive(false);
          screens->waitingScreenText.Reset(s.CreateObject("WaitingText", &canvas)->AddComponent<ui::Text>());
          friends = managers->AddComponent<Friends>();
          BuildFriendsScreen(s, canvas, *friends);
        },
        name);
    // Several players live in one process, each with its own app, so work on one of them first
    // opens a scope for that app.
    AppScope scope(*app);
    PlayerData& p = app->Service<PlayerData>();
    // The id comes from the account just created on the backend, so this player's requests refer
    // to a user the server knows.
    p.userID = test_support::SignUp(*app, base, name);
    p.userName = name;
  }
  // Runs `action` and steps until the friends routines are done; the messages shown on the way.
  std::vector<std::string> Do(const std::function<void()>& action) {
    AppScope scope(*app);
    std::vector<std::string> shown;
    action();
    // The condition doubles as a recorder: each time it runs, it notes the waiting text if the
    // screen is visible and the text differs from the last one noted. A message that stays up for
    // many steps is therefore listed once, and one that comes and goes between two runs is missed.
    EXPECT_TRUE(StepUntil(*app, [&] {
      const std::string& t = screens->waitingScreenText->text;
      if (screens->waitingScreen->activeSelf() && (shown.empty() || shown.back() != t)) shown.push_back(t);
      return !friends->busy();
    }));
    // Every action must leave the waiting screen hidden and its text back at the default, whether
    // the request succeeded or was refused.
    EXPECT_FALSE(screens->waitingScreen->activeSelf());
    EXPECT_EQ(screens->waitingScreenText->text, "Loading...");
    return shown;
  }
  template <class Row>
  std::vector<std::string> Names(const Ref<ui::ScrollRect>& list) {
    std::vector<std::string> out;
    for (Transform* c : list->content->gameObject().transform().children()) {
      // Destroyed rows can remain among the children until the destruction is carried out. Without
      // this skip, names from the previous load could appear beside the new ones.
      if (c->gameObject().pendingDestroy()) continue;
      // Children without a Row component are ignored, so the result holds only rows of the
      // requested kind, in child order.
      if (Row* r = c->gameObject().GetComponent<Row>()) out.push_back(r->nameText->text);
    }
    return out;
  }
  std::unique_ptr<App> app;
  // Not owned: both components belong to the scene inside app and are gone once app is destroyed.
  MenuScreens* screens = nullptr;
  Friends* friends = nullptr;
};

class FriendsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts its own server on a new database, so the same player names can be signed up
    // again in another test.
    ASSERT_TRUE(web.Start({"--db", "sqlite:" + tmp.path() + "/web.db", "--pwhash-cost", "min"}, tmp.path() + "/web.log"));
  }
  // Declared before web so that it is destroyed after it; the server's database and log are in
  // this directory.
  test::TempDir tmp;
  test::ServerProcess web;
};

TEST_F(FriendsScreenTest, SearchAddAcceptAndReject) {
  Player ann(web.url(), tmp.path(), "Annika");
  Player bob(web.url(), tmp.path(), "Bobby");
  Player cat(web.url(), tmp.path(), "Cathy");

  // Ann searches and asks Bob; a second ask is refused.
  ann.friends->searchFriendInputField->SetText("by");
  auto shown = ann.Do([&] { ann.friends->SearchFriend(); });
  EXPECT_EQ(shown, std::vector<std::string>{"Searching friends, Please wait..."});
  ASSERT_EQ(ann.Names<SearchFriendListItem>(ann.friends->searchFriendList), (std::vector<std::string>{"Bobby"}));
  // This pointer is used for both requests below, but the next search replaces the rows, so it
  // mustn't be used after that.
  SearchFriendListItem* bobRow = ann.friends->searchFriendsList.begin()->second.get();
  EXPECT_TRUE(bobRow->addFriendButton->interactable());
  shown = ann.Do([&] { bobRow->AddFriend(); });
  EXPECT_EQ(shown, (std::vector<std::string>{"Sending friend request, Please wait...", "Friend request sent successfully."}));
  shown = ann.Do([&] { bobRow->AddFriend(); });
  EXPECT_EQ(shown.back(), "Friend request already sent.");
  ann.friends->searchFriendInputField->SetText("zzz");
  shown = ann.Do([&] { ann.friends->SearchFriend(); });
  EXPECT_EQ(shown.back(), "No such user exists.");
  EXPECT_TRUE(ann.Names<SearchFriendListItem>(ann.friends->searchFriendList).empty()) << "no stale results";

  // Cat asks Bob too. Bob sees both, accepts Ann (the list reloads), rejects Cat (buttons off).
  cat.Do([&] { cat.friends->SendFriendRequest("Bobby"); });
  // List 1 is the pending requests and list 0 the friends.
  shown = bob.Do([&] { bob.friends->ShowList(1); });
  EXPECT_EQ(shown, std::vector<std::string>{"Loading friend requests, Please wait..."});
  ASSERT_EQ(bob.Names<FriendRequestItem>(bob.friends->friendRequestList), (std::vector<std::string>{"Annika", "Cathy"}));
  FriendRequestItem* annRequest = nullptr;
  // The rows are keyed by id, so Annika's is found by the name it shows.
  for (auto& [id, row] : bob.friends->friendRequestListItems) {
    if (row->nameText->text == "Annika") annRequest = row.get();
  }
  ASSERT_TRUE(annRequest);
  // Accepting ends with a reload of the requests, hence the third message. The reload rebuilds the
  // rows, so annRequest is finished with here and Cathy's row is fetched anew below.
  shown = bob.Do([&] { annRequest->AcceptFriendRequest(); });
  EXPECT_EQ(shown, (std::vector<std::string>{"Accepting friend request, Please wait...",
                                             "Annika successfully added as friend",
                                             "Loading friend requests, Please wait..."}));
  ASSERT_EQ(bob.Names<FriendRequestItem>(bob.friends->friendRequestList), (std::vector<std::string>{"Cathy"}));
  FriendRequestItem* catRequest = bob.friends->friendRequestListItems.begin()->second.get();
  // Rejecting does not reload, so catRequest still points to the visible row and its buttons can
  // be checked.
  shown = bob.Do([&] { catRequest->RejectFriendRequest(); });
  EXPECT_EQ(shown, (std::vector<std::string>{"Rejecting friend request, Please wait...", "Friend request rejected."}));
  EXPECT_FALSE(catRequest->acceptButton->interactable());
  EXPECT_FALSE(catRequest->rejectButton->interactable());
  EXPECT_EQ(bob.Names<FriendRequestItem>(bob.friends->friendRequestList), (std::vector<std::string>{"Cathy"}))
      << "rejecting only disables the row";
  // Only this fresh load shows that the rejection reached the server: Cathy's request is gone from
  // the answer, and the disabled row goes with it.
  shown = bob.Do([&] { bob.friends->ShowList(1); });
  EXPECT_EQ(shown.back(), "No pending request available");
  EXPECT_TRUE(bob.Names<FriendRequestItem>(bob.friends->friendRequestList).empty());

  // Both friend lists; Ann's search now shows Bob with the add button off.
  shown = bob.Do([&] { bob.friends->ShowList(0); });
  EXPECT_EQ(shown, std::vector<std::string>{"Loading friend list, Please wait..."});
  EXPECT_EQ(bob.friends->friends, std::vector<std::string>{"Annika"});
  ASSERT_EQ(bob.Names<FriendListItem>(bob.friends->friendList), std::vector<std::string>{"Annika"});
  EXPECT_TRUE(bob.friends->IsInvoking("OpenFriendList")) << "the lookup repeats while open";
  // Closing must cancel the repeating lookup, or it would go on behind a closed screen.
  bob.friends->CloseFriendsScreen();
  EXPECT_FALSE(bob.friends->IsInvoking("OpenFriendList"));
  // Ann hasn't opened her friend list since Bob accepted, so the search on its own must lead to
  // the disabled button.
  ann.friends->searchFriendInputField->SetText("Bob");
  ann.Do([&] { ann.friends->SearchFriend(); });
  EXPECT_FALSE(ann.friends->searchFriendsList.begin()->second->addFriendButton->interactable()) << "already a friend";
  // Cathy's only request was rejected, so her list is empty and the screen says so.
  shown = cat.Do([&] { cat.friends->ShowList(0); });
  EXPECT_EQ(shown.back(), "No friends yet.");
}

}  // namespace
}  // namespace zv::game
