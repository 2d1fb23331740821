#include "account/screens/friends.h"

#include <algorithm>

#include "account/screens/friend_rows.h"
#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/net/net_client.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "progression/player_data.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/menu_screens.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {

namespace {

// Every friends request leaves its message up this long before the waiting screen goes.
constexpr double kMessageSeconds = 1.0;
// The room service is asked for the friends' state this often while the list is open.
constexpr double kLookupSeconds = 0.01;
// FriendListRoutine starts the repeat under this name and CloseFriendList cancels it by the same
// name, so both must keep using this constant.
constexpr const char* kLookupName = "OpenFriendList";

void SetText(Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* t = label.get()) t->text = text;
}

void ShowButton(Ref<ui::Button>& button, bool on) {
  if (ui::Button* b = button.get()) b->gameObject().SetActive(on);
}

// Calling this again while the waiting screen is up replaces "please wait" with the outcome; the
// routines below rely on that to show their result.
void Waiting(const std::string& text) {
  if (MenuScreens* screens = MenuScreens::Instance()) screens->ShowWaitingScreen(text);
}

void HideWaiting() {
  if (MenuScreens* screens = MenuScreens::Instance()) screens->HideWaitingScreen();
}

// For values where 0 is an acceptable fallback, such as goals. The range check comes before the
// cast: a parsed 3000000000 lies above INT32_MAX (2147483647) and gives 0 instead of a wrapped
// negative number.
int IntOr0(std::string_view text) {
  auto v = WebServices::ParseInt(text);
  return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int>(*v) : 0;
}

// Same range check as IntOr0, but a bad value stays distinguishable from a real 0, so an
// unreadable id cannot turn into user 0.
std::optional<int> Id(std::string_view text) {
  auto v = WebServices::ParseInt(text);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

int Level(App& app, int goals) { return app.Service<PlayerData>().CalculateLevel(goals, false); }

// Destroys the rows whose key `keep` refuses, and forgets them.
template <class Map, class Keep>
void Reconcile(Scene& scene, Map& rows, Keep keep) {
  for (auto it = rows.begin(); it != rows.end();) {
    // `keep` is asked only about rows that still exist; an entry with an empty Ref is erased
    // whatever its key. erase returns the next iterator, so only the keeping path advances by
    // itself.
    if (it->second && keep(it->first)) {
      ++it;
      continue;
    }
    if (auto* row = it->second.get()) scene.Destroy(&row->gameObject());
    it = rows.erase(it);
  }
}

}  // namespace

std::optional<std::vector<FriendUser>> ReadFriendUsers(std::string_view reply) {
  auto rows = WebServices::ReadRows(reply);
  if (!rows) return std::nullopt;
  std::vector<FriendUser> out;
  for (const JsonRow& r : *rows) {
    // Values are read by position up to index 2, so an element with just an id and a name is
    // dropped here rather than read past its end.
    if (r.values.size() < 3) continue;
    auto id = Id(r.values[0].second);
    if (!id) continue;
    // Unreadable goals only lower the shown level, so the user stays with 0; the id is needed to
    // address the user, hence the stricter test above.
    out.push_back({*id, r.values[1].second, IntOr0(r.values[2].second)});
  }
  return out;
}

std::optional<std::vector<FriendUser>> ReadFoundUsers(std::string_view reply) {
  auto rows = WebServices::ReadRows(reply);
  if (!rows) return std::nullopt;
  std::vector<FriendUser> out;
  for (const JsonRow& r : *rows) {
    // Fields are looked up by key here, so their order within the element does not matter, unlike
    // in ReadFriendUsers.
    auto id = Id(r.Get("UserID"));
    if (!id) continue;
    out.push_back({*id, r.Get("Username"), IntOr0(r.Get("Goals"))});
  }
  return out;
}

// Three players and an AICount of 2 give 5. A room without the property, or with one that is not
// an int32_t, counts its players alone.
int RoomHeadCount(const net::RoomInfo& room) {
  int count = room.playerCount;
  auto it = room.properties.find(vocab::room::AICount.name);
  if (it != room.properties.end()) {
    if (const int32_t* bots = it->second.get<int32_t>()) count += *bots;
  }
  return count;
}

FriendPresence ReadPresence(const wire::FriendInfo& info, const std::vector<net::RoomInfo>& rooms) {
  FriendPresence p;
  p.online = info.online;
  if (!info.online) {
    p.status = "Offline";
    return p;
  }
  p.status = "Online";
  if (info.room.empty()) return p;
  // The list holds visible rooms only: a match under way is hidden. A full lobby is
  // closed but listed, and still matching.
  auto r = std::find_if(rooms.begin(), rooms.end(),
                        [&](const net::RoomInfo& x) { return !x.removed && x.name == info.room; });
  if (r == rooms.end()) return p;
  const int count = RoomHeadCount(*r);
  const int max = r->maxPlayers.value;
  p.status = "Matching " + std::to_string(count) + " / " + std::to_string(max);
  p.joinable = r->isOpen && count < max;
  p.roomName = r->name;
  auto lock = r->properties.find(vocab::room::Locked.name);
  const bool* locked = lock != r->properties.end() ? lock->second.get<bool>() : nullptr;
  p.isPassword = locked && *locked;
  return p;
}

Friends* Friends::Instance() { return SceneInstance<Friends>(); }

void Friends::OnEnable() {
  // Keeps the registration to one per enable, so a lookup answer is not delivered twice; OnDisable
  // clears the flag again.
  if (listening_) return;
  app().Service<net::NetClient>().AddCallbackTarget(this);
  listening_ = true;
}

void Friends::OnDisable() {
  if (!listening_) return;
  // The client is looked up with a null check here, so disabling still works when the service
  // cannot be found. The flag is cleared either way, which lets the next OnEnable register again.
  if (auto* net = app().FindService<net::NetClient>()) net->RemoveCallbackTarget(this);
  listening_ = false;
}

bool Friends::busy() const {
  // Loading, accepting and rejecting requests share requestRoutine_, so four slots cover all six
  // operations.
  return IsRunning(listRoutine_) || IsRunning(requestRoutine_) || IsRunning(searchRoutine_) || IsRunning(sendRoutine_);
}

void Friends::OpenFriendsScreen() {
  if (GameObject* s = friendsScreen.get()) s->SetActive(true);
  ShowList(0);
}

void Friends::CloseFriendsScreen() {
  CloseFriendList();
  if (GameObject* s = friendsScreen.get()) s->SetActive(false);
}

// Shows one panel and hides the others. Only list 0 keeps the online lookup going; leaving it
// cancels the repeat. List 2 loads nothing until SearchFriend is called, and a value outside 0 to
// 2 hides all three panels.
void Friends::ShowList(int list) {
  Ref<GameObject>* panels[] = {&friendListPanel, &friendRequestPanel, &searchFriendPanel};
  for (int i = 0; i < 3; ++i) {
    if (GameObject* p = panels[i]->get()) p->SetActive(i == list);
  }
  if (list == 0) {
    GetAllFriends();
  } else {
    CloseFriendList();
    if (list == 1) GetPendingFriendRequests();
  }
}

// ---- friend list ----

void Friends::GetAllFriends() {
  // The old lookup stops before the reload, so it does not go on asking about the previous names;
  // the routine starts a new one once the list has arrived.
  CloseFriendList();
  StopRoutine(listRoutine_);
  listRoutine_ = StartRoutine(FriendListRoutine());
}

void Friends::CloseFriendList() { CancelInvoke(kLookupName); }

void Friends::OpenFriendList() {
  // Several due repeats in one frame would ask the same question again.
  const uint64_t frame = app().time().frameCount();
  // At 50 frames a second a frame lasts 0.02 s, so two repeats of 0.01 s can fall due in it: the
  // first records the frame and sends, the second returns here. lookupFrame_ starts at UINT64_MAX
  // so that the very first lookup is not taken for a repeat.
  if (frame == lookupFrame_) return;
  lookupFrame_ = frame;
  app().Service<net::NetClient>().FindFriends(friends);
}

// Instantiates a row template under the list's content object. Returns null when the list has no
// content, the template yields no object, or the object lacks the expected Row component; in the
// last case the object is destroyed again so no dead row stays in the list. Callers must then
// remove the map entry they made.
template <class Row>
Row* Friends::MakeRow(const std::string& templateName, ui::ScrollRect* list, const std::string& name) {
  GameObject* content = list && list->content ? &list->content->gameObject() : nullptr;
  if (!content) return nullptr;
  GameObject* obj = scene().Instantiate(templateName, vec3::zero, kIdentity, content);
  Row* row = obj ? obj->GetComponent<Row>() : nullptr;
  if (!row) {
    if (obj) scene().Destroy(obj);
    return nullptr;
  }
  obj->SetName(name);
  return row;
}

// MatchStatus gives the index of the known message the reply matches, or a negative number, in
// which case the reply is parsed as a user list. A failed request or an unreadable reply leaves
// `friends` and the rows as they were.
Routine Friends::FriendListRoutine() {
  Waiting("Loading friend list, Please wait...");
  PlayerData& profile = app().Service<PlayerData>();
  const std::string url = WebServices::Query(UrlType::AllFriends, {{"UserID", std::int64_t{profile.userID}}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "Friends_GetAllFriends", r.error);
  } else if (int status = WebServices::MatchStatus(r.text, {"Please provide UserID", "No Friends Yet"}); status >= 0) {
    Waiting(status == 0 ? "Please provide user id." : "No friends yet.");
    // No friends means no rows: ones left from an earlier answer (or account) would lie.
    if (status == 1) {
      friends.clear();
      Reconcile(scene(), friendListItems, [](const std::string&) { return false; });
    }
  } else if (auto users = ReadFriendUsers(r.text)) {
    friends.clear();
    for (const FriendUser& u : *users) {
      // operator[] inserts an empty entry for a new name. It is either filled by Reset below or
      // erased when no row can be made, so the map keeps no entry without a row from this loop.
      FriendListItem* row = friendListItems[u.userName].get();
      if (!row) {
        row = MakeRow<FriendListItem>(friendListItemTemplate, friendList.get(), u.userName);
        if (!row) {
          friendListItems.erase(u.userName);
          continue;
        }
        friendListItems[u.userName].Reset(row);
      }
      SetText(row->levelText, std::to_string(Level(app(), u.goals)));
      SetText(row->nameText, u.userName);
      // Reached only by users who have a row, so the lookup never asks about a name whose answer
      // could not be shown.
      friends.push_back(u.userName);
    }
    // Has to follow the loop: `friends` is complete only now, and an earlier pass would destroy
    // rows of friends not yet reached.
    Reconcile(scene(), friendListItems, [this](const std::string& name) {
      return std::find(friends.begin(), friends.end(), name) != friends.end();
    });
    // Started only after the rows exist, since OnFriendListUpdate ignores names without one. The
    // first lookup comes after one interval, not at once.
    InvokeRepeating(kLookupName, kLookupSeconds, kLookupSeconds, [this] { OpenFriendList(); });
  }
  // All branches end here, so the waiting screen also goes away after a failed request, where it
  // still shows the loading text.
  co_await Wait(kMessageSeconds);
  HideWaiting();
}

void Friends::OnFriendListUpdate(const std::vector<wire::FriendInfo>& results) {
  const auto& rooms = app().Service<net::NetClient>().roomList();
  for (const wire::FriendInfo& info : results) {
    auto it = friendListItems.find(info.userId);
    FriendListItem* row = it == friendListItems.end() ? nullptr : it->second.get();
    if (!row) continue;  // only the friends we asked about have rows
    const FriendPresence p = ReadPresence(info, rooms);
    if (p.online) {
      row->transform().SetAsFirstSibling();
    } else {
      row->transform().SetAsLastSibling();
    }
    SetText(row->statusText, p.status);
    ShowButton(row->joinButton, p.joinable);
    if (!p.joinable) continue;
    row->roomName = p.roomName;
    row->isPassword = p.isPassword;
  }
}

// ---- joining a friend's room ----

void Friends::JoinFriendRoom(const std::string& roomName, bool locked) {
  if (ConnectionManager* cm = ConnectionManager::Instance()) cm->JoinListedRoom(roomName, locked);
}

// The room's lobby takes the screen.
void Friends::OnJoinedRoom() { CloseFriendsScreen(); }

// ---- requests ----

void Friends::GetPendingFriendRequests() {
  // Accept and reject use this slot too, so starting any of the three stops the one in progress
  // and two of them never write to the request rows at once.
  StopRoutine(requestRoutine_);
  requestRoutine_ = StartRoutine(PendingRequestsRoutine());
}

void Friends::ClearRequestRows() {
  Reconcile(scene(), friendRequestListItems, [](int) { return false; });
}

// Follows the same steps as FriendListRoutine, with rows keyed by user id. Besides being started
// directly, it is awaited by AcceptRoutine to reload the list.
Routine Friends::PendingRequestsRoutine() {
  Waiting("Loading friend requests, Please wait...");
  PlayerData& profile = app().Service<PlayerData>();
  const std::string url = WebServices::Query(UrlType::PendingRequests, {{"UserID", std::int64_t{profile.userID}}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "Friends_PendingFriendRequests", r.error);
  } else if (int status = WebServices::MatchStatus(r.text, {"Please provide UserID", "No Pending Request Available"});
             status >= 0) {
    Waiting(status == 0 ? "Please provide userID." : "No pending request available");
    if (status == 1) ClearRequestRows();  // a rejected request's row would stay otherwise
  } else if (auto users = ReadFriendUsers(r.text)) {
    std::vector<int> listed;
    for (const FriendUser& u : *users) {
      FriendRequestItem* row = friendRequestListItems[u.userID].get();
      if (!row) {
        row = MakeRow<FriendRequestItem>(friendRequestItemTemplate, friendRequestList.get(), u.userName);
        if (!row) {
          friendRequestListItems.erase(u.userID);
          continue;
        }
        friendRequestListItems[u.userID].Reset(row);
      }
      // The row's accept and reject buttons send this id, so it must be set before either can be
      // used.
      row->friendID = u.userID;
      SetText(row->nameText, u.userName);
      SetText(row->levelText, std::to_string(Level(app(), u.goals)));
      listed.push_back(u.userID);
    }
    Reconcile(scene(), friendRequestListItems,
              [&](int id) { return std::find(listed.begin(), listed.end(), id) != listed.end(); });
  }
  co_await Wait(kMessageSeconds);
  HideWaiting();
}

void Friends::AcceptFriendRequest(int friendID, const std::string& name) {
  StopRoutine(requestRoutine_);
  requestRoutine_ = StartRoutine(AcceptRoutine(friendID, name));
}

// `name` is taken by value: the coroutine outlives the call that started it, and the row the name
// came from is destroyed in the success case.
Routine Friends::AcceptRoutine(int friendID, std::string name) {
  Waiting("Accepting friend request, Please wait...");
  PlayerData& profile = app().Service<PlayerData>();
  const std::string url = WebServices::Query(
      UrlType::AcceptFriendRequest, {{"UserID", std::int64_t{profile.userID}}, {"FriendID", std::int64_t{friendID}}});
  HttpResult r = co_await WebServices::Get(url);
  bool added = false;
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "Friends_AcceptFriendRequest", r.error);
  } else {
    // The case numbers are positions in this list, so reordering the messages means renumbering
    // the cases.
    switch (WebServices::MatchStatus(
        r.text, {"Please provide UserID and FriendID", "Error Adding Friend", "Added as a Friend"})) {
      case 0: Waiting("Please provide friends id."); break;
      case 1: Waiting("Error adding friend."); break;
      case 2:
        Waiting(name + " successfully added as friend");
        // Clears every request row, not just the accepted one; the reload at the end builds the
        // remaining ones afresh.
        ClearRequestRows();
        added = true;
        break;
      default: break;
    }
  }
  co_await Wait(kMessageSeconds);
  HideWaiting();
  // The reload shows its own busy text, so it follows the success message.
  if (added) co_await PendingRequestsRoutine();
}

void Friends::RejectFriendRequest(int friendID, const std::string& name) {
  StopRoutine(requestRoutine_);
  requestRoutine_ = StartRoutine(RejectRoutine(friendID, name));
}

Routine Friends::RejectRoutine(int friendID, std::string) {
  Waiting("Rejecting friend request, Please wait...");
  PlayerData& profile = app().Service<PlayerData>();
  const std::string url = WebServices::Query(
      UrlType::RejectFriendRequest, {{"UserID", std::int64_t{profile.userID}}, {"FriendID", std::int64_t{friendID}}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "Friends_RejectFriendRequest", r.error);
  } else {
    switch (WebServices::MatchStatus(
        r.text, {"Please provide UserID and FriendID", "Error Rejecting Friend", "Added as a Friend"})) {
      case 0: Waiting("Please provide friends id."); break;
      case 1: Waiting("Error rejecting friend request."); break;
      case 2: {
        Waiting("Friend request rejected.");
        // The row is looked up only now because the list may have changed during the await. It
        // stays visible until a later reload drops it, so both buttons are disabled to keep the
        // same request from being answered twice.
        auto it = friendRequestListItems.find(friendID);
        if (FriendRequestItem* row = it == friendRequestListItems.end() ? nullptr : it->second.get()) {
          if (ui::Button* b = row->acceptButton.get()) b->SetInteractable(false);
          if (ui::Button* b = row->rejectButton.get()) b->SetInteractable(false);
        }
        break;
      }
      default: break;
    }
  }
  co_await Wait(kMessageSeconds);
  HideWaiting();
}

// ---- search and add ----

void Friends::SearchFriend() {
  StopRoutine(searchRoutine_);
  // The text is read once, here; typing during the search does not affect it. A missing input
  // field searches for an empty string.
  searchRoutine_ =
      StartRoutine(SearchRoutine(searchFriendInputField ? searchFriendInputField->text() : std::string()));
}

// Sends two requests in turn: first the user's friends, then the search itself. The friends are
// needed to disable the add button on people already befriended. If the first request fails, the
// search still runs and treats nobody as a friend.
Routine Friends::SearchRoutine(std::string text) {
  Waiting("Searching friends, Please wait...");
  PlayerData& profile = app().Service<PlayerData>();
  // A local list, so a search does not disturb `friends`, which the online lookup uses.
  std::vector<std::string> current;
  const std::string friendsUrl = WebServices::Query(UrlType::AllFriends, {{"UserID", std::int64_t{profile.userID}}});
  HttpResult all = co_await WebServices::Get(friendsUrl);
  if (!all.ok()) {
    WebServices::LogRequestError(app().log(), "Friends_SearchFriends", all.error);
  } else if (WebServices::MatchStatus(all.text, {"Please provide UserID", "No Friends Yet"}) < 0) {
    if (auto users = ReadFriendUsers(all.text)) {
      for (const FriendUser& u : *users) current.push_back(u.userName);
    }
  }
  const std::string url =
      WebServices::Query(UrlType::SearchFriend, {{"SearchString", text}, {"UserID", std::int64_t{profile.userID}}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "Friends_SearchFriends", r.error);
  } else if (int status =
                 WebServices::MatchStatus(r.text, {"Please provide Search Username and UserID", "No such user exists"});
             status >= 0) {
    Waiting(status == 0 ? "Please enter friend's name." : "No such user exists.");
    // The rows of an earlier search would read as matches of this one.
    if (status == 1) Reconcile(scene(), searchFriendsList, [](int) { return false; });
  } else if (auto users = ReadFoundUsers(r.text)) {
    std::vector<int> listed;
    for (const FriendUser& u : *users) {
      SearchFriendListItem* row = searchFriendsList[u.userID].get();
      if (!row) {
        row = MakeRow<SearchFriendListItem>(searchFriendListItemTemplate, searchFriendList.get(), u.userName);
        if (!row) {
          searchFriendsList.erase(u.userID);
          continue;
        }
        searchFriendsList[u.userID].Reset(row);
      }
      SetText(row->nameText, u.userName);
      SetText(row->levelText, std::to_string(Level(app(), u.goals)));
      const bool isFriend = std::find(current.begin(), current.end(), u.userName) != current.end();
      // Set on every pass because rows are reused: someone who became a friend since the last
      // search gets the button disabled now.
      if (ui::Button* b = row->addFriendButton.get()) b->SetInteractable(!isFriend);
      listed.push_back(u.userID);
    }
    Reconcile(scene(), searchFriendsList,
              [&](int id) { return std::find(listed.begin(), listed.end(), id) != listed.end(); });
  }
  co_await Wait(kMessageSeconds);
  HideWaiting();
}

void Friends::SendFriendRequest(const std::string& name) {
  StopRoutine(sendRoutine_);
  sendRoutine_ = StartRoutine(SendRequestRoutine(name));
}

// Addresses the other user by name rather than id, and changes no rows: whatever the reply, only
// the waiting text tells the outcome.
Routine Friends::SendRequestRoutine(std::string name) {
  Waiting("Sending friend request, Please wait...");
  PlayerData& profile = app().Service<PlayerData>();
  const std::string url = WebServices::Query(UrlType::SendFriendRequest,
                                             {{"UserID", std::int64_t{profile.userID}}, {"FriendUsername", name}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "Friends_SendFriendRequest", r.error);
  } else {
    switch (WebServices::MatchStatus(r.text, {"Please provide UserID and FriendUsername", "Friend Request Already Sent",
                                              "Friend Request Sent Successfully", "No such user exists"})) {
      case 0: Waiting("Please provide friends name."); break;
      case 1: Waiting("Friend request already sent."); break;
      case 2: Waiting("Friend request sent successfully."); break;
      case 3: Waiting("No such user exists."); break;
      default: break;
    }
  }
  co_await Wait(kMessageSeconds);
  HideWaiting();
}

}  // namespace zv::game
