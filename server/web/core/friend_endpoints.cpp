// Friend search, requests and lists.
#include <limits>

#include "web/core/endpoints.h"
#include "web/core/json_writer.h"

namespace zv::web {
namespace {

using I = std::int64_t;
// An id of 2147483648 or more parses to nothing, so the caller gets the same "Please provide" text
// as for a missing id.
constexpr I kMaxId = std::numeric_limits<std::int32_t>::max();

// Search results, friends and pending requests share this shape, so a changed key reaches three
// endpoints.
std::string UserList(const std::vector<UserSummary>& users) {
  JsonWriter list;
  list.BeginArray();
  for (const auto& u : users) {
    list.BeginObject().Key("UserID").Int(u.id).Key("Username").String(u.username).Key("Goals").Int(u.goals).EndObject();
  }
  return list.EndArray().Take();
}

// A session's list of players: refused without a live session, `none` when it is empty.
WebReply UserListReply(std::optional<std::vector<UserSummary>> users, const char* none) {
  if (!users) return Refused();
  if (users->empty()) return Text(none);
  return Json(UserList(*users));
}

}  // namespace

// Makes no ActsFor() call: the statement itself carries the session condition, which saves a round
// trip. A missing token is refused here, a dead or foreign one later, when the statement returns
// no rows.
Planned Endpoints::SearchFriends(const WebRequest& r) {
  auto text = query::Text(r, "SearchString");
  auto id = query::Int(r, "UserID", 1, kMaxId);
  if (!text || !id) return Text("Please provide Search Username and UserID");
  // A text longer than any name simply matches nothing.
  auto q = store_.SearchQuery(r.sessionToken, *id, *text, settings_.searchLimit);
  if (!q) return Refused();
  // The lambda runs after this function has returned, so it captures nothing from the request.
  return ReadPlan{std::move(*q), [](const SqlRows& rows) {
                    return UserListReply(GameStore::SummariesOf(rows), "No such user exists");
                  }};
}

WebReply Endpoints::SendFriendRequest(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  auto name = query::Text(r, "FriendUsername");
  if (!id || !name) return Text("Please provide UserID and FriendUsername");
  if (!ActsFor(r, *id)) return Refused();
  switch (store_.SendFriendRequest(*id, *name)) {
    case GameStore::FriendRequestResult::AlreadySent: return Text("Friend Request Already Sent");
    case GameStore::FriendRequestResult::NoSuchUser: return Text("No such user exists");
    case GameStore::FriendRequestResult::Self: return Text("Please provide UserID and FriendUsername");
    case GameStore::FriendRequestResult::TooMany: return TooMany("Too many friend requests waiting", 3600);
    case GameStore::FriendRequestResult::Sent: break;
  }
  return Text("Friend Request Sent Successfully");
}

// FriendID is the player who asked and UserID the one who answers. Without a waiting request in
// that direction the store returns false.
WebReply Endpoints::AcceptFriendRequest(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  auto friendId = query::Int(r, "FriendID", 1, kMaxId);
  if (!id || !friendId) return Text("Please provide UserID and FriendID");
  if (!ActsFor(r, *id)) return Refused();
  return Text(store_.AcceptFriendRequest(*id, *friendId) ? "Added as a Friend" : "Error Adding Friend");
}

WebReply Endpoints::RejectFriendRequest(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  auto friendId = query::Int(r, "FriendID", 1, kMaxId);
  if (!id || !friendId) return Text("Please provide UserID and FriendID");
  if (!ActsFor(r, *id)) return Refused();
  // The client waits for this very text on success.
  return Text(store_.RejectFriendRequest(*id, *friendId) ? "Added as a Friend" : "Error Rejecting Friend");
}

// The statement returns friends unordered; FriendsOf() sorts them before the list is written.
Planned Endpoints::GetFriends(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  if (!id) return Text("Please provide UserID");
  auto q = store_.FriendsQuery(r.sessionToken, *id);
  if (!q) return Refused();
  return ReadPlan{std::move(*q), [](const SqlRows& rows) {
                    return UserListReply(GameStore::FriendsOf(rows), "No Friends Yet");
                  }};
}

// Lists the players who asked UserID, oldest request first, in the order the statement gives.
Planned Endpoints::GetPendingRequest(const WebRequest& r) {
  auto id = query::Int(r, "UserID", 1, kMaxId);
  if (!id) return Text("Please provide UserID");
  auto q = store_.PendingQuery(r.sessionToken, *id);
  if (!q) return Refused();
  return ReadPlan{std::move(*q), [](const SqlRows& rows) {
                    return UserListReply(GameStore::SummariesOf(rows), "No Pending Request Available");
                  }};
}

}  // namespace zv::web
