#include <cmath>

#include <gtest/gtest.h>

#include "realtime/fake_outbox.h"

using namespace zv::wire;
using zv::realtime::PeerId;
using zv::realtime::Refusal;
using zv::realtime::testing::ServerFixture;

namespace {

constexpr const char* kVersion = "Tormivale_v4.0";

// Ann (actor 1) is the master; bob (2) and cid (3) are members. Ann has a character
// (1001), bob one (2001); the master spawned a bot and the ball as room objects.
struct RoomOfThree : ServerFixture {
  RoomOfThree() {
    Connect(1, "ann");
    Connect(2, "bob");
    Connect(3, "cid");
    Create(1, "r");
    Join(2, "r");
    Join(3, "r");
    Spawn(1, 1001, "Player", false);
    Spawn(2, 2001, "Player", false);
    Spawn(1, 100, "Bot", true);
    Spawn(1, 101, "Ball", true);
    out.Clear();
  }
  void Spawn(PeerId p, int32_t viewId, const std::string& templ, bool roomObject) {
    ObjectInfo o;
    o.viewId = viewId;
    o.templateName = templ;
    o.roomObject = roomObject;
    Send(p, Instantiate{o});
  }
  zv::realtime::Room& room() { return *server.FindRoom(kVersion, "r"); }
  int32_t OwnerOf(int32_t viewId) {
    for (auto& m : out.Of(1)) {
      if (auto* c = std::get_if<OwnerChanged>(&m); c && c->viewId == viewId) last[viewId] = c->owner;
    }
    return last.count(viewId) ? last[viewId] : -1;
  }
  std::map<int32_t, int32_t> last;
};

TEST(RoomAuthority, WritesOnlyTheirRightfulWriterMayMakeAreRefusedAndTheWriterIsTold) {
  struct Case {
    const char* what;
    PeerId sender;
    Message msg;
  };
  std::vector<Case> cases = {
      {"a member rewrites another player's team", 2, SetProperties{1, {{"team", Value(Byte{2})}}}},
      {"a member rewrites another player's spawn index", 3, SetProperties{1, {{"SpawnIndex", Value(4)}}}},
      {"a member writes a score", 2, SetProperties{0, {{"RedTeamScore", Value(5)}}}},
      {"a member writes the clock with a score", 2,
       SetProperties{0, {{"StartTime", Value(1.0)}, {"BlueTeamScore", Value(9)}}}},
      {"the master writes a player's own key", 1, SetProperties{2, {{"team", Value(Byte{1})}}}},
  };
  for (auto& c : cases) {
    RoomOfThree f;
    auto before = f.room().options().customProperties;
    auto annBefore = f.room().FindMember(1)->properties;
    auto bobBefore = f.room().FindMember(2)->properties;
    f.Send(c.sender, c.msg);
    EXPECT_EQ(f.room().options().customProperties, before) << c.what;
    EXPECT_EQ(f.room().FindMember(1)->properties, annBefore) << c.what;
    EXPECT_EQ(f.room().FindMember(2)->properties, bobBefore) << c.what;
    for (PeerId p : {1u, 2u, 3u}) EXPECT_TRUE(f.out.All<PropertiesChanged>(p).empty()) << c.what;
    auto failed = f.out.All<OpFailed>(c.sender);
    ASSERT_EQ(failed.size(), 1u) << c.what;
    EXPECT_EQ(failed[0].code, int32_t(ErrorCode::NotAllowed)) << c.what;
    EXPECT_EQ(f.server.counters().refused, 1u) << c.what;
  }
}

TEST(RoomAuthority, OwnWritesTheMastersClockAndSpawnIndexesGoThrough) {
  RoomOfThree f;
  f.Send(2, SetProperties{2, {{"team", Value(Byte{2})}, {"PlayerPing", Value(40)}}});
  f.Send(1, SetProperties{0, {{"StartTime", Value(12.5)}}});
  f.Send(1, SetProperties{3, {{"SpawnIndex", Value(2)}}});
  f.Send(1, SetProperties{0, {{"RedTeamScore", Value(1)}}});
  EXPECT_EQ(f.out.All<PropertiesChanged>(2).size(), 4u);
  EXPECT_EQ(*f.room().options().customProperties.at("StartTime").get<double>(), 12.5);
  EXPECT_EQ(*f.room().FindMember(3)->properties.at("SpawnIndex").get<int32_t>(), 2);
  EXPECT_TRUE(f.out.All<OpFailed>(1).empty());
  EXPECT_EQ(f.server.counters().refused, 0u);
}

TEST(RoomAuthority, OnlyTheMasterClosesOrHidesTheRoom) {
  RoomOfThree f;
  f.Connect(4, "dan");  // browsing the lobby
  f.Send(2, SetRoomFlags{false, false});
  f.Advance(1.0);
  EXPECT_TRUE(f.room().isOpen());
  EXPECT_TRUE(f.room().isVisible());
  EXPECT_TRUE(f.out.All<RoomFlags>(1).empty());
  ASSERT_EQ(f.out.All<OpFailed>(2).size(), 1u);
  f.Join(4, "r");
  EXPECT_EQ(f.out.All<JoinedRoom>(4).size(), 1u);  // still joinable

  f.Send(1, SetRoomFlags{false, true});
  EXPECT_FALSE(f.room().isOpen());
  EXPECT_EQ(f.out.All<RoomFlags>(2).size(), 1u);
}

TEST(RoomAuthority, ACharacterStaysWithItsOwnerWhileTheBallGoesToWhoeverTouchesIt) {
  RoomOfThree f;
  // Bob takes ann's character: refused, and bob is told who owns it.
  f.Send(2, TransferOwnership{1001, 2});
  EXPECT_TRUE(f.out.All<OwnerChanged>(1).empty());
  auto told = f.out.All<OwnerChanged>(2);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].owner, 1);
  // His stream for it goes nowhere and he may not remove it.
  f.Send(2, Stream{{StreamRecord{1001, {Value(1.f)}}}}, Channel::Stream);
  EXPECT_TRUE(f.out.All<StreamRelay>(1).empty());
  f.Send(2, Destroy{1001});
  EXPECT_TRUE(f.out.All<Destroyed>(1).empty());
  EXPECT_EQ(f.room().objectCount(), 4u);
  // Nor may he take the master's bot, or hand ann's character to cid.
  f.Send(2, TransferOwnership{100, 2});
  f.Send(2, TransferOwnership{1001, 3});
  EXPECT_TRUE(f.out.All<OwnerChanged>(3).empty());

  // The ball: bob takes it, then cid, and every client hears each move.
  f.Send(2, TransferOwnership{101, 2});
  f.Send(3, TransferOwnership{101, 3});
  auto moves = f.out.All<OwnerChanged>(1);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].owner, 2);
  EXPECT_EQ(moves[1].owner, 3);
  EXPECT_EQ(moves[1].previous, 2);
  // Touching the ball does not let bob give it to someone else.
  f.Send(2, TransferOwnership{101, 1});
  EXPECT_EQ(f.out.All<OwnerChanged>(1).size(), 2u);
  // The owner hands its character on when it wants to.
  f.Send(1, TransferOwnership{1001, 3});
  EXPECT_EQ(f.out.All<OwnerChanged>(3).size(), 3u);
}

TEST(RoomAuthority, CallsOnTheBallComeBackToTheSenderInTheServersOrder) {
  RoomOfThree f;
  f.Send(2, Rpc{101, "ChangeBallOwner", {Value(2001)}, int32_t(RpcTarget::AllBuffered)});
  f.Send(1, Rpc{101, "ChangeBallOwner", {Value(1001)}, int32_t(RpcTarget::AllBuffered)});
  for (PeerId p : {1u, 2u, 3u}) {
    auto calls = f.out.All<RpcCall>(p);
    ASSERT_EQ(calls.size(), 2u) << p;
    EXPECT_EQ(calls[0].sender, 2) << p;
    EXPECT_EQ(calls[1].sender, 1) << p;
  }
  // A call on a character still skips its sender, which ran it at once.
  f.Send(2, Rpc{2001, "DashRPC", {Value(Vec3(1, 0, 0))}, int32_t(RpcTarget::All)});
  EXPECT_EQ(f.out.All<RpcCall>(2).size(), 2u);
  EXPECT_EQ(f.out.All<RpcCall>(1).size(), 3u);
}

TEST(RoomAuthority, WelcomeNamesTheTakeableTemplates) {
  ServerFixture f;
  f.Connect(1, "ann");
  auto w = f.out.All<Welcome>(1);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].takeableTemplates, std::vector<std::string>{"Ball"});
}

TEST(RoomAuthority, MasterOnlyEventsFromAMemberAreRefusedNeitherRelayedNorCached) {
  for (uint8_t code : {uint8_t(1), uint8_t(2), uint8_t(3)}) {  // addPlayerScore, startGame, addAI
    RoomOfThree f;
    f.Send(2, RaiseEvent{Byte{code}, Value(Array{Value(1)}), int32_t(ReceiverGroup::All), 1});
    EXPECT_TRUE(f.out.All<Event>(1).empty()) << int(code);
    EXPECT_EQ(f.room().cachedEventCount(), 0u) << int(code);
    ASSERT_EQ(f.out.All<OpFailed>(2).size(), 1u) << int(code);
    EXPECT_EQ(f.out.All<OpFailed>(2)[0].code, int32_t(ErrorCode::NotAllowed));
    EXPECT_EQ(f.server.counters().refusedFor(Refusal::NotMaster), 1u);
    // The master's goes through, and a member's chat line too.
    f.Send(1, RaiseEvent{Byte{code}, Value(Array{Value(1)}), int32_t(ReceiverGroup::All), 1});
    f.Send(2, RaiseEvent{Byte{4}, Value("hi"), int32_t(ReceiverGroup::All), 0});
    EXPECT_EQ(f.out.All<Event>(3).size(), 2u) << int(code);
  }
}

TEST(RoomAuthority, TheMatchClockIsTheMastersADoubleNearTheServersTime) {
  // The fixture's server time is 0 at the start.
  enum class Outcome { Taken, Refused, Malformed };
  struct Case {
    const char* what;
    PeerId sender;
    Value value;
    Outcome outcome;
  };
  std::vector<Case> cases = {
      {"the master, now", 1, Value(1.5), Outcome::Taken},
      {"the master, clearing it", 1, Value(), Outcome::Taken},
      {"a member, now", 2, Value(1.5), Outcome::Refused},
      {"the master, an int", 1, Value(1), Outcome::Refused},
      {"the master, a string", 1, Value("1.5"), Outcome::Refused},
      {"the master, five minutes ago (ends the match at once)", 1, Value(-299.0), Outcome::Refused},
      {"the master, far ahead (never ends)", 1, Value(1e12), Outcome::Refused},
      // No message carries a number that is not finite: dropped whole when it is decoded.
      {"the master, not a number", 1, Value(std::nan("")), Outcome::Malformed},
      {"the master, infinity", 1, Value(INFINITY), Outcome::Malformed},
  };
  for (auto& c : cases) {
    RoomOfThree f;
    const uint64_t malformedBefore = f.server.counters().malformed;
    f.Send(c.sender, SetProperties{0, {{"StartTime", c.value}}});
    EXPECT_EQ(f.out.All<PropertiesChanged>(3).size(), c.outcome == Outcome::Taken ? 1u : 0u) << c.what;
    EXPECT_EQ(f.out.All<OpFailed>(c.sender).size(), c.outcome == Outcome::Refused ? 1u : 0u) << c.what;
    EXPECT_EQ(f.server.counters().refusedFor(Refusal::StartTime), c.outcome == Outcome::Refused ? 1u : 0u) << c.what;
    EXPECT_EQ(f.server.counters().malformed - malformedBefore, c.outcome == Outcome::Malformed ? 1u : 0u) << c.what;
  }
}

TEST(RoomAuthority, CallsOnlyOnObjectsTheSenderControlsAndNothingOfAnotherBuffered) {
  struct Case {
    const char* what;
    int32_t viewId;
    const char* method;
  };
  std::vector<Case> cases = {
      {"ann's character", 1001, "ApplySkin"},
      {"the master's bot", 100, "ApplySkin"},
      {"the goalpost's scene view", 5, "Goal"},
  };
  for (auto& c : cases) {
    RoomOfThree f;
    f.Send(2, Rpc{c.viewId, c.method, {Value(1), Value("Red")}, int32_t(RpcTarget::AllBuffered)});
    EXPECT_TRUE(f.out.All<RpcCall>(1).empty()) << c.what;
    EXPECT_EQ(f.room().bufferedCallCount(), 0u) << c.what;
    ASSERT_EQ(f.out.All<OpFailed>(2).size(), 1u) << c.what;
    EXPECT_EQ(f.server.counters().refusedFor(Refusal::NotController), 1u) << c.what;
    // Its controller's call passes and is kept for late joiners.
    PeerId controller = c.viewId == 2001 ? 2 : 1;
    f.Send(controller, Rpc{c.viewId, c.method, {Value(1), Value("Red")}, int32_t(RpcTarget::AllBuffered)});
    EXPECT_EQ(f.out.All<RpcCall>(3).size(), 1u) << c.what;
    EXPECT_EQ(f.room().bufferedCallCount(), 1u) << c.what;
  }
  // The ball takes anyone's calls, but a late joiner replays only its controller's.
  RoomOfThree f;
  f.Send(2, Rpc{101, "ChangeBallOwner", {Value(2001)}, int32_t(RpcTarget::AllBuffered)});
  EXPECT_EQ(f.out.All<RpcCall>(3).size(), 1u);
  EXPECT_EQ(f.room().bufferedCallCount(), 0u);
  f.Send(1, Rpc{101, "ChangeBallOwner", {Value(1001)}, int32_t(RpcTarget::AllBuffered)});
  EXPECT_EQ(f.room().bufferedCallCount(), 1u);
  f.Connect(4, "dan");
  f.Join(4, "r");
  auto replayed = f.out.All<RpcCall>(4);
  ASSERT_EQ(replayed.size(), 1u);
  EXPECT_EQ(replayed[0].sender, 1);
}

TEST(RoomAuthority, ATakenBallIsRemovedOnlyByTheMaster) {
  RoomOfThree f;
  f.Send(2, TransferOwnership{101, 2});
  f.Send(2, Destroy{101});
  EXPECT_TRUE(f.out.All<Destroyed>(1).empty());
  EXPECT_EQ(f.room().objectCount(), 4u);
  ASSERT_EQ(f.out.All<OpFailed>(2).size(), 1u);
  EXPECT_EQ(f.server.counters().refusedFor(Refusal::BallDestroy), 1u);
  f.Send(1, Destroy{101});
  EXPECT_EQ(f.out.All<Destroyed>(2).size(), 1u);
  EXPECT_EQ(f.room().objectCount(), 3u);
}

TEST(RoomAuthority, JoinedRoomNamesTheFormerMastersOnly) {
  RoomOfThree f;
  f.Send(1, LeaveRoom{});  // ann, the master, goes: bob takes over
  f.Send(3, LeaveRoom{});  // cid was never master
  f.Connect(4, "dan");
  f.Join(4, "r");
  auto joined = f.out.All<JoinedRoom>(4);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].master, 2);
  EXPECT_EQ(joined[0].formerMasters, std::vector<int32_t>{1});
}

}  // namespace
