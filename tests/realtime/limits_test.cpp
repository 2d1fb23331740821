#include <set>

#include <gtest/gtest.h>

#include "realtime/fake_outbox.h"

using namespace zv::wire;
using zv::realtime::Refusal;
using zv::realtime::ServerConfig;
using zv::realtime::PeerId;
using zv::realtime::testing::ServerFixture;

namespace {

constexpr const char* kVersion = "Tormivale_v4.0";

size_t BytesOf(std::vector<Message>& inbox) {
  size_t n = 0;
  for (auto& m : inbox) n += EncodeMessage(m).size();
  return n;
}

void SpawnCharacter(ServerFixture& f, PeerId p, int32_t viewId) {
  ObjectInfo o;
  o.viewId = viewId;
  o.templateName = "Player";
  f.Send(p, Instantiate{o});
}

Rpc Buffered(int32_t viewId, const std::string& method, int32_t arg) {
  return Rpc{viewId, method, {Value(arg)}, int32_t(RpcTarget::AllBuffered)};
}

TEST(RoomLimits, AHostileMemberFillsOnlyItsShareAndHonestCallsStillGoThrough) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Connect(9, "mallory");
  f.Create(1, "r");
  f.Join(9, "r");
  ObjectInfo ball;
  ball.viewId = 101;
  ball.templateName = "Ball";
  ball.roomObject = true;
  f.Send(1, Instantiate{ball});
  SpawnCharacter(f, 9, 2001);
  auto& limits = f.server.config().room;
  for (int i = 0; i < 21000; ++i) {
    f.Send(9, Buffered(2001, "SpeedRPC", i));
    f.Send(9, RaiseEvent{Byte{4}, Value(Array{Value(i)}), int32_t(ReceiverGroup::Others), 2});
    if (i % 200 == 0) f.Advance(1.0);  // stay under the flood limit
  }
  auto* room = f.server.FindRoom(kVersion, "r");
  EXPECT_EQ(room->bufferedCallCount(), limits.maxBufferedCallsPerSender);
  EXPECT_EQ(room->cachedEventCount(), limits.maxCachedEventsPerSender);

  f.Send(1, Buffered(101, "ChangeBallOwner", 1001));
  ASSERT_FALSE(f.out.All<RpcCall>(9).empty());
  EXPECT_EQ(f.out.All<RpcCall>(9).back().method, "ChangeBallOwner");
  EXPECT_EQ(room->bufferedCallCount(), limits.maxBufferedCallsPerSender + 1);
}

TEST(RoomLimits, ARejoiningPlayerKeepsOneShareAndTheHonestCallsStay) {
  ServerConfig config = ServerFixture::Config();
  config.room.maxBufferedCalls = 50;
  config.room.maxBufferedCallsPerSender = 20;
  ServerFixture f(config);
  f.Connect(1, "ann");
  f.Create(1, "r");
  SpawnCharacter(f, 1, 1001);
  for (int i = 0; i < 5; ++i) f.Send(1, Buffered(1001, "ApplySkin", i));
  // Mallory joins, fills her share, leaves (her calls stay), and comes back as a new actor:
  // the share is the player's, so the new actor adds nothing.
  for (int round = 0; round < 4; ++round) {
    f.Connect(9, "mallory");
    f.Join(9, "r");
    int32_t actor = f.out.All<JoinedRoom>(9).back().actor;
    SpawnCharacter(f, 9, actor * 1000 + 1);
    for (int i = 0; i < 30; ++i) f.Send(9, Buffered(actor * 1000 + 1, "SpeedRPC", i));
    f.server.OnDisconnect(9, f.now);
    f.Advance(1.0);
  }
  auto* room = f.server.FindRoom(kVersion, "r");
  EXPECT_EQ(room->bufferedCallCount(), 5u + 20u);
  // Ann's five survive, and her next one is still taken.
  f.Send(1, Buffered(1001, "SpeedRPC", 99));
  f.Connect(2, "bob");
  f.Join(2, "r");
  int ann = 0;
  for (auto& c : f.out.All<RpcCall>(2)) ann += c.sender == 1;
  EXPECT_EQ(ann, 6);
}

TEST(RoomLimits, JoinAndLeaveOfAPeerThatDoesNotReadCostsOnlyTheReplayWindow) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Create(1, "r");
  SpawnCharacter(f, 1, 1001);
  const std::string padding(400, 'x');
  for (int i = 0; i < 2000; ++i) {
    f.Send(1, Rpc{1001, "SpeedRPC", {Value(padding), Value(i)}, int32_t(RpcTarget::AllBuffered)});
    if (i % 200 == 0) f.Advance(1.0);
  }
  f.Connect(9, "mallory");
  // Reading stops before the first join, so the replay counts against her from the start, and
  // nothing resets it between the rounds.
  f.out.StopReading(9);
  size_t window = f.server.config().room.replayWindowBytes;
  for (int i = 0; i < 100; ++i) {
    f.Join(9, "r");
    f.Advance(0.01);
    f.Send(9, LeaveRoom{});
  }
  // Each join handed out at most one window of the ~900 KB replay.
  EXPECT_LT(f.out.unread[9], 100 * (window + 64 * 1024));
  EXPECT_LT(f.out.All<RpcCall>(9).size(), 100u * 2000u / 3);

  // A joiner that reads gets every call, in order, after the room's state.
  f.Connect(2, "bob");
  f.out.StopReading(2);
  f.Join(2, "r");
  // The cap on rounds makes a stalled replay fail the count below instead of hanging the test.
  for (int i = 0; i < 100 && f.out.All<RpcCall>(2).size() < 2000; ++i) {
    // 0 keeps the peer marked as not reading, so each further stretch is measured anew; Read would
    // lift the mark and with it the pressure.
    f.out.unread[2] = 0;  // it read what it had
    f.Advance(0.01);
  }
  auto calls = f.out.All<RpcCall>(2);
  ASSERT_EQ(calls.size(), 2000u);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(*calls[i].args[1].get<int32_t>(), i);
}

TEST(RoomLimits, LiveTrafficWaitsBehindTheReplayAndAJoinerThatStopsReadingIsDropped) {
  ServerConfig config = ServerFixture::Config();
  config.room.maxHeldBytes = 64 * 1024;
  ServerFixture f(config);
  f.Connect(1, "ann");
  f.Create(1, "r");
  SpawnCharacter(f, 1, 1001);
  const std::string padding(1000, 'x');
  // About 600 KB of calls is more than one replay window, so bob's replay is still unfinished when
  // the live event is raised.
  for (int i = 0; i < 600; ++i) {
    f.Send(1, Rpc{1001, "SpeedRPC", {Value(padding), Value(i)}, int32_t(RpcTarget::AllBuffered)});
    if (i % 200 == 0) f.Advance(1.0);
  }
  f.Connect(2, "bob");
  f.out.StopReading(2);
  f.Join(2, "r");
  f.Send(1, RaiseEvent{Byte{4}, Value(Array{Value("live")}), int32_t(ReceiverGroup::Others), 0});
  EXPECT_TRUE(f.out.All<Event>(2).empty());  // not before the replay it would overtake
  // With the mark gone the backlog reads 0, and a single tick brings the rest of the replay and
  // then the held event.
  f.out.Read(2);
  f.Advance(0.01);
  auto& inbox = f.out.Of(2);
  ASSERT_TRUE(std::holds_alternative<Event>(inbox.back()));
  EXPECT_EQ(f.out.All<RpcCall>(2).size(), 600u);

  // Cid never reads: live traffic held for him grows past its bound and he goes.
  f.Connect(3, "cid");
  f.out.StopReading(3);
  f.Join(3, "r");
  // At a little over 1000 bytes each, 100 events come to about 100 KB, past the 64 KB that may be
  // held for one joiner.
  for (int i = 0; i < 100; ++i) f.Send(1, RaiseEvent{Byte{4}, Value(Array{Value(padding)}), 0, 0});
  f.Advance(0.01);
  ASSERT_EQ(f.out.reasons.count(3), 1u);
  EXPECT_EQ(f.out.reasons[3], DisconnectReason::NotReading);
  EXPECT_EQ(f.out.reasons.count(2), 0u);
}

TEST(RoomLimits, AStateTooLargeForOneMessageIsRefusedWithAnErrorNotAGhost) {
  ServerConfig config = ServerFixture::Config();
  config.room.maxPropertyBytes = 4 * 1024 * 1024;  // what the default refuses, to build the state
  config.flood.byteBurst = 8 * 1024 * 1024;
  ServerFixture f(config);
  f.Connect(1, "ann");
  f.Create(1, "r");
  const std::string chunk(15000, 'p');
  // 140 chunks of 15000 bytes come to 2.1 MB, twice what the outbox takes in one message, though
  // each write is small enough to arrive. The raised byte burst lets them all come in the same
  // instant.
  for (int i = 0; i < 140; ++i) f.Send(1, SetProperties{0, {{"k" + std::to_string(i), Value(chunk)}}});
  f.Connect(2, "bob");
  f.Join(2, "r");
  auto failed = f.out.All<OpFailed>(2);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].op, int32_t(MsgType::JoinRoom));
  EXPECT_EQ(failed[0].code, int32_t(ErrorCode::TooLarge));
  EXPECT_TRUE(f.out.All<JoinedRoom>(2).empty());
  EXPECT_TRUE(f.out.All<PlayerJoined>(1).empty());  // the members never saw a ghost
  EXPECT_EQ(f.server.FindRoom(kVersion, "r")->playerCount(), 1);
  // Bob is still in the lobby and can make a room of his own.
  f.Create(2, "b");
  EXPECT_EQ(f.out.All<JoinedRoom>(2).size(), 1u);
}

TEST(RoomLimits, PropertySetsStopAtTheirSizeAndTheWriterIsTold) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Create(1, "r");
  const std::string chunk(15000, 'p');
  // Four chunks are 60000 bytes and fit in 65536; a fifth would make 75000. A refused write leaves
  // the earlier keys as they were.
  for (int i = 0; i < 6; ++i) f.Send(1, SetProperties{1, {{"k" + std::to_string(i), Value(chunk)}}});
  auto failed = f.out.All<OpFailed>(1);
  ASSERT_EQ(failed.size(), 2u);  // 4 fit in 64 KB
  EXPECT_EQ(failed[0].code, int32_t(ErrorCode::TooLarge));
  EXPECT_EQ(f.server.FindRoom(kVersion, "r")->FindMember(1)->properties.size(), 4u);
}

TEST(RoomLimits, RoomCreationIsBoundedPerPlayerOverEveryLobbyAndChecked) {
  ServerFixture f;
  const size_t cap = f.server.config().lobby.maxRoomsPerPlayer;
  RoomOptions lingering = ServerFixture::DefaultOptions();
  lingering.emptyRoomTtlMs = 60000;
  f.Connect(1, "ann", kVersion, 0, 77);
  for (size_t i = 0; i < cap + 2; ++i) {
    f.Create(1, "r" + std::to_string(i), lingering);
    f.Send(1, LeaveRoom{});
  }
  auto failed = f.out.All<OpFailed>(1);
  std::erase_if(failed, [](const OpFailed& o) { return o.op != int32_t(MsgType::CreateRoom); });
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].code, int32_t(ErrorCode::TooMany));
  EXPECT_EQ(f.server.counters().refusedFor(Refusal::RoomsPerPlayer), 2u);
  // The same player in another lobby (version, region) is still bounded; another
  // player on the same address is not.
  f.Connect(2, "ann", "Tormivale_v4.1", 1, 79);
  f.Create(2, "x");
  EXPECT_EQ(f.out.All<OpFailed>(2).size(), 1u);
  f.Connect(3, "bob", kVersion, 0, 77);
  f.Create(3, "y");
  EXPECT_EQ(f.out.All<JoinedRoom>(3).size(), 1u);
  // Rooms that time out free their places.
  f.Advance(61.0);
  f.Create(2, "x");
  EXPECT_EQ(f.out.All<JoinedRoom>(2).size(), 1u);

  struct Case {
    const char* what;
    RoomOptions options;
  };
  std::vector<Case> bad(4, Case{"", ServerFixture::DefaultOptions()});
  bad[3].what = "a lobby property every browser would get 12 KB of";
  bad[3].options.customProperties["Status"] = Value(std::string(12000, 's'));
  bad[0].what = "negative time to live";
  bad[0].options.emptyRoomTtlMs = -1;
  bad[1].what = "a day's time to live";
  bad[1].options.emptyRoomTtlMs = 24 * 3600 * 1000;
  bad[2].what = "oversized properties";
  for (int i = 0; i < 10; ++i) bad[2].options.customProperties["k" + std::to_string(i)] = Value(std::string(10000, 'x'));
  ServerConfig roomy = ServerFixture::Config();
  roomy.maxInboundBytes = 256 * 1024;  // so that the oversized set arrives at all
  for (auto& c : bad) {
    ServerFixture g(roomy);
    g.Connect(1, "ann");
    g.Create(1, "r", c.options);
    ASSERT_EQ(g.out.All<OpFailed>(1).size(), 1u) << c.what;
    EXPECT_EQ(g.server.roomCount(), 0u) << c.what;
  }
}

TEST(RoomLimits, TheRoomListIsPagedAsTheBrowserReadsAndChangesArePaged) {
  ServerFixture f;
  for (PeerId p = 100; p < 600; ++p) {
    f.Connect(p, "host" + std::to_string(p));
    f.Create(p, "room-" + std::to_string(p));
  }
  f.Connect(1, "browser");
  f.out.StopReading(1);
  f.Advance(0.01);
  auto lists = f.out.All<RoomList>(1);
  ASSERT_FALSE(lists.empty());
  EXPECT_TRUE(lists[0].full);
  size_t page = f.server.config().lobby.pageRooms;
  for (auto& l : lists) EXPECT_LE(l.rooms.size(), page);
  EXPECT_LT(BytesOf(f.out.Of(1)), 2 * f.server.config().room.replayWindowBytes);
  // Each round clears the backlog and ticks, so the browser gets further pages; the set joins them
  // and ignores names sent twice.
  for (int i = 0; i < 20; ++i) {
    f.out.unread[1] = 0;
    f.Advance(0.01);
  }
  std::set<std::string> seen;
  for (auto& l : f.out.All<RoomList>(1)) {
    EXPECT_LE(l.rooms.size(), page);
    for (auto& r : l.rooms) seen.insert(r.name);
  }
  EXPECT_EQ(seen.size(), 500u);
  // 500 rooms changing at once reach the browser as pages too.
  f.out.Clear();
  for (PeerId p = 100; p < 600; ++p) f.Send(p, SetProperties{0, {{"RoomPing", Value(5)}}});
  f.Advance(1.0);
  auto deltas = f.out.All<RoomList>(1);
  ASSERT_GE(deltas.size(), 3u);
  for (auto& l : deltas) EXPECT_FALSE(l.full);
}

TEST(ServerPeers, SilentFullAndNonReadingPeersAreToldAndDropped) {
  ServerConfig config = ServerFixture::Config();
  config.maxPeers = 3;
  ServerFixture f(config);
  f.Connect(1, "ann");
  // This peer still takes one of the three places, which makes peer 4 the one too many.
  f.server.OnConnect(2, f.now, 2);  // never says Hello
  f.Connect(3, "cid");
  f.server.OnConnect(4, f.now, 4);  // one too many
  auto refused = f.out.All<Refused>(4);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].code, int32_t(ErrorCode::ServerFull));
  EXPECT_EQ(f.out.reasons[4], DisconnectReason::Refused);

  f.Advance(f.server.config().helloTimeout + 0.1);
  EXPECT_EQ(f.out.reasons[2], DisconnectReason::NoHello);
  EXPECT_EQ(f.out.reasons.count(1), 0u);

  // Setting the backlog by hand puts cid one byte past the bound without any traffic.
  f.out.unread[3] = f.server.config().maxBacklogBytes + 1;
  f.Advance(1.0);
  EXPECT_EQ(f.out.reasons[3], DisconnectReason::NotReading);
  EXPECT_EQ(f.out.reasons.count(1), 0u);
}

TEST(ServerPeers, StreamRecordsAreChargedToTheirSender) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Connect(2, "bob");
  f.Create(1, "r");
  f.Join(2, "r");
  SpawnCharacter(f, 1, 1001);
  // Ten messages of 600 records go out in one instant. Four pass, 2400 records, and the fifth
  // would make 3000, so the charge goes by records and a message that does not fit is dropped
  // whole.
  Stream big;
  for (int i = 0; i < 600; ++i) big.records.push_back(StreamRecord{1001, {Value(1.f)}});
  for (int i = 0; i < 10; ++i) f.Send(1, big, Channel::Stream);
  EXPECT_EQ(f.out.All<StreamRelay>(2).size(), 4u);  // the burst holds four
  EXPECT_EQ(f.server.counters().flooded, 6u);
}

}  // namespace
