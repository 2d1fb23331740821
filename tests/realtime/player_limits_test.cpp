// Bounds that hold per player and in total, whatever addresses, lobbies or rejoins a
// client uses, and that say why when they refuse.
#include <set>

#include <gtest/gtest.h>

#include "realtime/fake_outbox.h"

using namespace zv::wire;
using zv::realtime::PeerId;
using zv::realtime::Refusal;
using zv::realtime::ServerConfig;
using zv::realtime::testing::ServerFixture;

namespace {

constexpr const char* kVersion = "Tormivale_v4.0";

std::vector<OpFailed> FailedOf(ServerFixture& f, PeerId p, MsgType op) {
  auto all = f.out.All<OpFailed>(p);
  std::erase_if(all, [&](const OpFailed& o) { return o.op != int32_t(op); });
  return all;
}

// A room whose JoinedRoom is large: 60 KB of room properties.
void BigRoom(ServerFixture& f, PeerId host, const std::string& name) {
  f.Connect(host, "host" + std::to_string(host));
  f.Create(host, name);
  for (int i = 0; i < 4; ++i) {
    f.Send(host, SetProperties{0, {{"k" + std::to_string(i), Value(std::string(15000, 'x'))}}});
  }
}

TEST(PlayerLimits, AJoinerThatDoesNotReadGetsNoMoreJoinedRooms) {
  ServerFixture f;
  BigRoom(f, 1, "r");
  f.Connect(9, "mallory");
  f.out.StopReading(9);
  for (int i = 0; i < 290; ++i) {
    f.Join(9, "r");
    f.Send(9, LeaveRoom{});
  }
  // What was queued stays near the bound; the rest was refused with the reason.
  EXPECT_LE(f.out.All<JoinedRoom>(9).size(), f.server.config().room.maxJoinBacklogBytes / 60000 + 2);
  EXPECT_LT(f.out.unread[9], f.server.config().room.maxJoinBacklogBytes + 200 * 1024);
  auto failed = FailedOf(f, 9, MsgType::JoinRoom);
  ASSERT_FALSE(failed.empty());
  EXPECT_EQ(failed.back().message, "Read what the server sent before joining again.");
  EXPECT_GT(f.server.counters().refusedFor(Refusal::JoinBacklog), 200u);
  // Once it reads, it joins again.
  f.out.Read(9);
  f.Join(9, "r");
  EXPECT_EQ(f.server.FindRoom(kVersion, "r")->playerCount(), 2);
}

TEST(PlayerLimits, StoredStateHasATotalCapAndTheSenderIsTold) {
  ServerConfig config = ServerFixture::Config();
  config.storedBytesTotal = 1024 * 1024;
  ServerFixture f(config);
  const std::string chunk(15000, 'e');
  size_t refusedAt = 0;
  for (PeerId p = 1; p <= 40 && !refusedAt; ++p) {
    f.Connect(p, "p" + std::to_string(p));
    f.Create(p, "r" + std::to_string(p));
    for (int i = 0; i < 10; ++i) f.Send(p, RaiseEvent{Byte{4}, Value(chunk), int32_t(ReceiverGroup::Others), 1});
    f.Advance(2.0);  // within each sender's rate
    if (!FailedOf(f, p, MsgType::RaiseEvent).empty()) refusedAt = p;
  }
  ASSERT_NE(refusedAt, 0u);
  EXPECT_LE(f.server.ledger().total(), config.storedBytesTotal);
  EXPECT_EQ(FailedOf(f, PeerId(refusedAt), MsgType::RaiseEvent)[0].message, "The server's room store is full.");
  EXPECT_GT(f.server.counters().refusedFor(Refusal::ServerStore), 0u);
}

TEST(PlayerLimits, ReplaysOfRoomsToOnePlayerAreRateLimited) {
  ServerConfig config = ServerFixture::Config();
  config.replayBurstBytes = 2 * 1024 * 1024;
  config.replayBytesPerSecond = 256 * 1024;
  ServerFixture f(config);
  f.Connect(1, "ann");
  f.Create(1, "r");
  for (int i = 0; i < 30; ++i) {
    f.Send(1, RaiseEvent{Byte{4}, Value(std::string(15000, 'e')), int32_t(ReceiverGroup::Others), 1});
    f.Advance(0.1);
  }
  const size_t stored = f.server.FindRoom(kVersion, "r")->storedBytes();
  ASSERT_GT(stored, 400u * 1024);
  f.Connect(9, "reader");
  int joined = 0;
  for (int i = 0; i < 20; ++i) {
    size_t before = f.out.All<JoinedRoom>(9).size();
    f.Join(9, "r");
    joined += f.out.All<JoinedRoom>(9).size() > before;
    f.Send(9, LeaveRoom{});
  }
  // The burst covers a few replays, then the budget says no until it refills.
  EXPECT_EQ(size_t(joined), size_t(config.replayBurstBytes / double(stored)));
  EXPECT_EQ(FailedOf(f, 9, MsgType::JoinRoom).back().message, "You rejoined rooms too often; wait a moment.");
  f.Advance(double(stored) / config.replayBytesPerSecond + 0.1);
  f.Join(9, "r");
  EXPECT_EQ(f.server.FindRoom(kVersion, "r")->playerCount(), 2);
}

TEST(PlayerLimits, ActorNumbersEndBeforeTheirViewIdsOverflow) {
  ServerConfig config = ServerFixture::Config();
  config.room.maxActor = 5;
  ServerFixture f(config);
  f.Connect(1, "ann");
  f.Create(1, "r");
  f.Connect(2, "bob");
  for (int i = 0; i < 6; ++i) {
    f.Join(2, "r");
    f.Send(2, LeaveRoom{});
  }
  auto joined = f.out.All<JoinedRoom>(2);
  ASSERT_EQ(joined.size(), 4u);  // actors 2 to 5
  EXPECT_EQ(joined.back().actor, 5);
  EXPECT_EQ(FailedOf(f, 2, MsgType::JoinRoom).back().message, "This room has had too many players; make a new one.");
  // The default keeps the largest actor's view ids within an int.
  const int64_t last = int64_t(zv::realtime::RoomLimits{}.maxActor) * kViewIdsPerActor + kViewIdsPerActor - 1;
  EXPECT_LE(last, INT32_MAX);
}

TEST(PlayerLimits, FriendLookupsAnswerEachNameOnceAndAtMostTheCap) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Connect(2, "bob");
  f.Send(2, FindFriends{std::vector<std::string>(256, "ann")});
  auto lists = f.out.All<FriendList>(2);
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].friends.size(), 1u);
  EXPECT_TRUE(lists[0].friends[0].online);
  std::vector<std::string> many;
  for (int i = 0; i < 1000; ++i) many.push_back("u" + std::to_string(i));
  f.Send(2, FindFriends{many});
  EXPECT_EQ(f.out.All<FriendList>(2).back().friends.size(), f.server.config().maxFriendsPerLookup);
}

TEST(PlayerLimits, RoomListPagesStayUnderTheirByteBound) {
  ServerConfig config = ServerFixture::Config();
  config.room.maxLobbyPropertyBytes = 16 * 1024;  // so that 400 rooms outgrow a page many times
  ServerFixture f(config);
  RoomOptions fat = ServerFixture::DefaultOptions();
  fat.customProperties["Status"] = Value(std::string(12000, 's'));
  for (PeerId p = 100; p < 200; ++p) {
    f.Connect(p, "host" + std::to_string(p));
    for (int r = 0; r < 4; ++r) {
      f.Create(p, "room-" + std::to_string(p) + "-" + std::to_string(r), fat);
      f.Send(p, LeaveRoom{});
    }
  }
  ASSERT_EQ(f.server.roomCount(), 0u) << "rooms without a time to live end when left";
  fat.emptyRoomTtlMs = 60000;
  for (PeerId p = 100; p < 200; ++p) {
    for (int r = 0; r < 4; ++r) {
      f.Create(p, "room-" + std::to_string(p) + "-" + std::to_string(r), fat);
      f.Send(p, LeaveRoom{});
    }
  }
  ASSERT_EQ(f.server.roomCount(), 400u);
  f.Connect(1, "browser");
  for (int i = 0; i < 40; ++i) {
    f.out.Read(1);
    f.Advance(0.01);
  }
  std::set<std::string> seen;
  for (auto& l : f.out.All<RoomList>(1)) {
    EXPECT_LT(EncodeMessage(l).size(), 256u * 1024);
    for (auto& r : l.rooms) seen.insert(r.name);
  }
  EXPECT_EQ(seen.size(), 400u);
}

TEST(PlayerLimits, ComingBackToTheLobbyOftenDoesNotMultiplyItsList) {
  ServerConfig config = ServerFixture::Config();
  config.replayBurstBytes = 1024 * 1024;
  config.replayBytesPerSecond = 100 * 1024;
  config.room.maxLobbyPropertyBytes = 16 * 1024;
  ServerFixture f(config);
  RoomOptions fat = ServerFixture::DefaultOptions();
  fat.customProperties["Status"] = Value(std::string(12000, 's'));
  fat.emptyRoomTtlMs = 60000;
  for (PeerId p = 100; p < 200; ++p) {
    f.Connect(p, "host" + std::to_string(p));
    for (int r = 0; r < 4; ++r) {
      f.Create(p, "room-" + std::to_string(p) + "-" + std::to_string(r), fat);
      f.Send(p, LeaveRoom{});
    }
  }
  f.Advance(1.0);  // the new rooms' list update goes out before mallory comes
  f.Connect(1, "mallory");
  size_t listBytes = 0;
  for (int i = 0; i < 50; ++i) {  // create, leave, and read the whole list again each time
    f.Create(1, "m" + std::to_string(i));
    f.Send(1, LeaveRoom{});
    f.Advance(0.02);
    for (auto& m : f.out.Of(1)) {
      if (std::holds_alternative<RoomList>(m)) listBytes += EncodeMessage(m).size();
    }
    f.out.inbox[1].clear();
    f.out.Read(1);
  }
  // 50 full lists would be 50 x 4.8 MB; the budget lets through its burst and refill.
  const double allowed = config.replayBurstBytes + 50 * 0.02 * config.replayBytesPerSecond + 256 * 1024;
  EXPECT_LT(double(listBytes), allowed);
  EXPECT_GT(listBytes, 0u);
}

TEST(PlayerLimits, SilentPeersAreDroppedOnceAndOneAddressHoldsFewOfThem) {
  ServerFixture f;
  const size_t cap = f.server.config().maxPendingPerOrigin;
  for (PeerId p = 1; p <= cap + 3; ++p) f.server.OnConnect(p, f.now, 7);
  EXPECT_EQ(f.server.counters().refusedFor(Refusal::PendingPerAddress), 3u);
  for (int i = 0; i < 100; ++i) f.Advance(0.05);
  EXPECT_EQ(f.server.counters().helloTimeouts, cap);
  EXPECT_EQ(f.out.reasons[1], DisconnectReason::NoHello);
  // Another address is not held back by them.
  f.Connect(100, "ann", kVersion, 0, 8);
  EXPECT_EQ(f.out.All<Welcome>(100).size(), 1u);
}

TEST(PlayerLimits, AMessageOverTheInboundBoundIsRefusedWithAReason) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Create(1, "r");
  f.Send(1, SetProperties{1, {{"k", Value(std::string(17000, 'x'))}}});
  auto failed = f.out.All<OpFailed>(1);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].op, int32_t(MsgType::SetProperties));
  EXPECT_EQ(failed[0].code, int32_t(ErrorCode::TooLarge));
  EXPECT_EQ(f.server.counters().refusedFor(Refusal::Oversized), 1u);
}

}  // namespace
