// Search, requests, accept, reject, lists.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "web/web_fixture.h"

namespace zv::test {
namespace {

using nlohmann::json;

// Each Player pairs its own signed-in client with its account id, kept as a number for comparing
// JSON and as text for request parameters.
class FriendsTest : public WebTest {
 protected:
  struct Player {
    std::unique_ptr<WebClient> c;
    std::int64_t id;
    std::string uid;
  };
  Player Make(const std::string& name) {
    Player p{NewClient(), 0, {}};
    p.id = p.c->SignUp(name);
    p.uid = std::to_string(p.id);
    return p;
  }
  // Keeps the order of the rows, so comparing the result also checks sorting. A plain text answer
  // such as "No Friends Yet" is not JSON: the parse throws and the test fails.
  static std::vector<std::string> Names(const std::string& body) {
    std::vector<std::string> out;
    for (const auto& row : json::parse(body)) out.push_back(row["Username"]);
    return out;
  }
};

TEST_P(FriendsTest, SearchIsCaseInsensitiveSubstringWithLiteralWildcards) {
  Player me = Make("Hallow");
  // The returned Player is dropped at once, but the account remains on the server to be found.
  Make("GoblinKing");
  Make("goblin_1");
  Make("Gob%lin");
  Make("Brime");
  auto search = [&](const std::string& text) {
    return me.c->Get("SearchFriends.php", {{"SearchString", text}, {"UserID", me.uid}}).body;
  };
  EXPECT_EQ(me.c->Get("SearchFriends.php", {{"UserID", me.uid}}).body, "Please provide Search Username and UserID");
  EXPECT_EQ(me.c->Get("SearchFriends.php", {{"SearchString", "gob"}}).body,
            "Please provide Search Username and UserID");
  // The order is that of the names in lower case: '%' sorts before 'l', and '_' before 'k'. By raw
  // bytes "GoblinKing" would come ahead of "goblin_1".
  EXPECT_EQ(Names(search("GOB")), (std::vector<std::string>{"Gob%lin", "goblin_1", "GoblinKing"}));
  // In an SQL LIKE pattern a bare '%' matches any text and '_' any single character, so either
  // would return several players. One hit each shows they are taken literally.
  EXPECT_EQ(Names(search("%")), (std::vector<std::string>{"Gob%lin"}));
  EXPECT_EQ(Names(search("_")), (std::vector<std::string>{"goblin_1"}));
  EXPECT_EQ(search("zzz"), "No such user exists");
  EXPECT_EQ(search("Hallow"), "No such user exists") << "the caller is not his own search result";
  // ordered_json keeps the keys as they were sent. The plain json type sorts them and would hide a
  // changed order.
  auto row = nlohmann::ordered_json::parse(search("brime"))[0];
  std::vector<std::string> keys;
  for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"UserID", "Username", "Goals"}));
  EXPECT_TRUE(row["UserID"].is_number_integer());
}

// The client reads these replies as text: the exact bytes, quotes, backslash and
// non-ASCII letters included, stay as they have always been.
TEST_P(FriendsTest, ListAndProfileAreTheExactTextTheClientReads) {
  const std::string odd = "Zo\xc3\xab \"Z\" \\o/";  // Zoë "Z" \o/
  const std::string oddJson = "Zo\xc3\xab \\\"Z\\\" \\\\o/";
  Player ann = Make("Ann"), zoe = Make(odd);
  ASSERT_EQ(zoe.c->Get("SendFriendRequest.php", {{"UserID", zoe.uid}, {"FriendUsername", "Ann"}}).body,
            "Friend Request Sent Successfully");
  EXPECT_EQ(ann.c->Get("GetPendingRequest.php", {{"UserID", ann.uid}}).body,
            "[{\"UserID\":" + zoe.uid + ",\"Username\":\"" + oddJson + "\",\"Goals\":0}]");
  ASSERT_EQ(ann.c->Get("AcceptFriendRequest.php", {{"UserID", ann.uid}, {"FriendID", zoe.uid}}).body,
            "Added as a Friend");
  EXPECT_EQ(ann.c->Get("GetFriends.php", {{"UserID", ann.uid}}).body,
            "[{\"UserID\":" + zoe.uid + ",\"Username\":\"" + oddJson + "\",\"Goals\":0}]");
  EXPECT_EQ(zoe.c->Get("GetFriends.php", {{"UserID", zoe.uid}}).body,
            "[{\"UserID\":" + ann.uid + ",\"Username\":\"Ann\",\"Goals\":0}]");
  // In the order of the folded names, which is not the names' own order.
  for (const char* name : {"Bob", "abe"}) {
    Player p = Make(name);
    p.c->Get("SendFriendRequest.php", {{"UserID", p.uid}, {"FriendUsername", "Ann"}});
    ASSERT_EQ(ann.c->Get("AcceptFriendRequest.php", {{"UserID", ann.uid}, {"FriendID", p.uid}}).body, "Added as a Friend");
  }
  EXPECT_EQ(Names(ann.c->Get("GetFriends.php", {{"UserID", ann.uid}}).body), (std::vector<std::string>{"abe", "Bob", odd}));

  Fund(zoe.uid, 1234, 56);
  const std::string profile = zoe.c->Get("UserDetails.php", {{"UserID", zoe.uid}}).body;
  const std::string code = json::parse(profile)[0]["ReferCode"];
  EXPECT_EQ(profile, "[{\"Username\":\"" + oddJson + "\",\"ReferCode\":\"" + code + "\",\"Email\":\"" + oddJson +
                         "@example.org\",\"XP\":1234,\"Diamonds\":56,\"MatchPlayed\":0,\"Wins\":0,\"Goals\":0,"
                         "\"MVP\":0,\"FirstGoal\":0,\"FastestGoal\":0,\"Hattrick\":0,\"WinningGoal\":0,"
                         "\"OvertimeGoal\":0}]");
}

// The steps build on each other: Ann and Cid both ask Ben, Ben accepts Ann, and Cid's request is
// left open for the last part.
TEST_P(FriendsTest, RequestAcceptAndList) {
  Player a = Make("Ann"), b = Make("Ben"), c = Make("Cid");
  auto send = [](Player& from, const std::string& to) {
    return from.c->Get("SendFriendRequest.php", {{"UserID", from.uid}, {"FriendUsername", to}}).body;
  };
  EXPECT_EQ(a.c->Get("SendFriendRequest.php", {{"UserID", a.uid}}).body, "Please provide UserID and FriendUsername");
  // Naming oneself gets the same answer as leaving the name out.
  EXPECT_EQ(send(a, "Ann"), "Please provide UserID and FriendUsername");
  EXPECT_EQ(send(a, "Nobody"), "No such user exists");
  // The lower-case name finds Ben, and the correctly spelled repeat that follows counts as the
  // same request.
  EXPECT_EQ(send(a, "ben"), "Friend Request Sent Successfully");
  EXPECT_EQ(send(a, "Ben"), "Friend Request Already Sent");
  EXPECT_EQ(send(c, "Ben"), "Friend Request Sent Successfully");

  // Pending requests are listed for the player who was asked, so the sender sees none.
  EXPECT_EQ(a.c->Get("GetPendingRequest.php", {{"UserID", a.uid}}).body, "No Pending Request Available");
  EXPECT_EQ(b.c->Get("GetPendingRequest.php", {}).body, "Please provide UserID");
  Reply pending = b.c->Get("GetPendingRequest.php", {{"UserID", b.uid}});
  EXPECT_EQ(Names(pending.body), (std::vector<std::string>{"Ann", "Cid"}));
  EXPECT_EQ(json::parse(pending.body)[0]["UserID"], a.id);

  auto accept = [&](const std::string& friendId) {
    return b.c->Get("AcceptFriendRequest.php", {{"UserID", b.uid}, {"FriendID", friendId}}).body;
  };
  EXPECT_EQ(accept(""), "Please provide UserID and FriendID");
  // Text that is not a number is treated like a missing parameter. A well-formed id without a
  // matching request gets the other error.
  EXPECT_EQ(accept("abc"), "Please provide UserID and FriendID");
  EXPECT_EQ(accept("999999"), "Error Adding Friend");
  EXPECT_EQ(accept(a.uid), "Added as a Friend");
  EXPECT_EQ(accept(a.uid), "Error Adding Friend") << "the request is gone once accepted";

  EXPECT_EQ(Names(b.c->Get("GetPendingRequest.php", {{"UserID", b.uid}}).body), std::vector<std::string>{"Cid"});
  // One acceptance has to show up in both players' lists.
  EXPECT_EQ(Names(a.c->Get("GetFriends.php", {{"UserID", a.uid}}).body), std::vector<std::string>{"Ben"});
  EXPECT_EQ(Names(b.c->Get("GetFriends.php", {{"UserID", b.uid}}).body), std::vector<std::string>{"Ann"});
  EXPECT_EQ(c.c->Get("GetFriends.php", {{"UserID", c.uid}}).body, "No Friends Yet");
  EXPECT_EQ(c.c->Get("GetFriends.php", {}).body, "Please provide UserID");
  EXPECT_EQ(send(a, "Ben"), "Friend Request Already Sent") << "already friends";

  // Asking back someone who asked first makes the friendship.
  EXPECT_EQ(send(b, "Cid"), "Friend Request Sent Successfully");
  EXPECT_EQ(Names(c.c->Get("GetFriends.php", {{"UserID", c.uid}}).body), std::vector<std::string>{"Ben"});
  EXPECT_EQ(b.c->Get("GetPendingRequest.php", {{"UserID", b.uid}}).body, "No Pending Request Available");
  EXPECT_EQ(Names(b.c->Get("GetFriends.php", {{"UserID", b.uid}}).body), (std::vector<std::string>{"Ann", "Cid"}));
}

// A successful reject reports "Added as a Friend", just like an accept, so the reply alone cannot
// tell them apart. The empty friends list afterwards does.
TEST_P(FriendsTest, RejectAnswersWithTheAcceptText) {
  Player a = Make("Ann"), b = Make("Ben");
  a.c->Get("SendFriendRequest.php", {{"UserID", a.uid}, {"FriendUsername", "Ben"}});
  auto reject = [&](Params p) { return b.c->Get("RejectFriendRequest.php", p).body; };
  EXPECT_EQ(reject({{"UserID", b.uid}}), "Please provide UserID and FriendID");
  EXPECT_EQ(reject({{"UserID", b.uid}, {"FriendID", "999999"}}), "Error Rejecting Friend");
  EXPECT_EQ(reject({{"UserID", b.uid}, {"FriendID", a.uid}}), "Added as a Friend");
  // The first reject removed the request, so there is nothing left to reject.
  EXPECT_EQ(reject({{"UserID", b.uid}, {"FriendID", a.uid}}), "Error Rejecting Friend");
  EXPECT_EQ(b.c->Get("GetFriends.php", {{"UserID", b.uid}}).body, "No Friends Yet");
  EXPECT_EQ(b.c->Get("GetPendingRequest.php", {{"UserID", b.uid}}).body, "No Pending Request Available");
  // Rejecting leaves no mark that blocks a new request, and the answer is not "Friend Request
  // Already Sent".
  EXPECT_EQ(a.c->Get("SendFriendRequest.php", {{"UserID", a.uid}, {"FriendUsername", "Ben"}}).body,
            "Friend Request Sent Successfully")
      << "a rejected player may ask again";
}

ZV_WEB_BACKENDS(FriendsTest);

}  // namespace
}  // namespace zv::test
