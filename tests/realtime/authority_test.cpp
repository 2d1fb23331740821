#include <gtest/gtest.h>

#include "realtime/fake_outbox.h"

using namespace zv::wire;
using zv::realtime::PeerId;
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

TEST(RoomAuthority, OwnWritesTheClockAndTheMastersSpawnIndexesGoThrough) {
  RoomOfThree f;
  f.Send(2, SetProperties{2, {{"team", Value(Byte{2})}, {"PlayerPing", Value(40)}}});
  f.Send(3, SetProperties{0, {{"StartTime", Value(12.5)}}});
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

}  // namespace
