#include <gtest/gtest.h>

#include "realtime/fake_outbox.h"

using namespace zv::wire;
using zv::realtime::testing::ServerFixture;

namespace {

constexpr const char* kVersion = "Tormivale_v4.0";

// Message types a peer received, in order, from the first of type `from` on.
std::vector<MsgType> TypesFrom(std::vector<Message>& inbox, MsgType from) {
  std::vector<MsgType> out;
  bool on = false;
  for (auto& m : inbox) {
    if (TypeOf(m) == from) on = true;
    if (on) out.push_back(TypeOf(m));
  }
  return out;
}

TEST(RoomServer, LateJoinerGetsPropertiesEventsObjectsThenBufferedCallsInOrder) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Create(1, "r");
  // The last field chooses the cache: 0 keeps nothing for late joiners, 1 and 2 keep the event,
  // and only 2 outlives a cleanup of its sender.
  f.Send(1, RaiseEvent{Byte{3}, Value(Array{Value("bot-a")}), int32_t(ReceiverGroup::All), 2});
  f.Send(1, RaiseEvent{Byte{0}, Value(Array{Value("not cached")}), int32_t(ReceiverGroup::All), 0});
  f.Send(1, RaiseEvent{Byte{3}, Value(Array{Value("bot-b")}), int32_t(ReceiverGroup::All), 2});
  ObjectInfo a;
  a.viewId = 1001;
  a.templateName = "Player";
  f.Send(1, Instantiate{a});
  ObjectInfo ball;
  ball.viewId = 100;
  ball.templateName = "Ball";
  ball.roomObject = true;
  f.Send(1, Instantiate{ball});
  f.Send(1, Rpc{1001, "ApplySkin", {Value(3)}, int32_t(RpcTarget::AllBuffered)});
  f.Send(1, Rpc{100, "ChangeBallOwner", {Value(1001)}, int32_t(RpcTarget::AllBuffered)});
  f.Send(1, Rpc{1001, "SwapRPC", {Value(7)}, int32_t(RpcTarget::All)});  // not buffered
  f.Send(1, Rpc{1001, "DashRPC", {Value(Vec3(1, 2, 3))}, int32_t(RpcTarget::AllBuffered)});

  f.Connect(2, "bob");
  f.Join(2, "r");
  auto types = TypesFrom(f.out.Of(2), MsgType::JoinedRoom);
  // Two of three events and three of four calls come back, since the uncached event and the plain
  // All call are not kept. Objects come before calls because a call names a view that has to exist
  // by then.
  std::vector<MsgType> expected = {MsgType::JoinedRoom, MsgType::Event,   MsgType::Event,   MsgType::Spawned,
                                   MsgType::Spawned,    MsgType::RpcCall, MsgType::RpcCall, MsgType::RpcCall};
  ASSERT_EQ(types, expected);
  auto joined = f.out.All<JoinedRoom>(2)[0];
  EXPECT_EQ(joined.actor, 2);
  EXPECT_EQ(joined.master, 1);
  EXPECT_EQ(*joined.properties.at("Weather").get<std::string>(), "Night");
  ASSERT_EQ(joined.players.size(), 2u);
  auto events = f.out.All<Event>(2);
  EXPECT_EQ(*events[0].content.get<Array>()->at(0).get<std::string>(), "bot-a");
  EXPECT_EQ(*events[1].content.get<Array>()->at(0).get<std::string>(), "bot-b");
  auto spawned = f.out.All<Spawned>(2);
  EXPECT_EQ(spawned[0].object.viewId, 1001);
  EXPECT_EQ(spawned[0].object.owner, 1);
  EXPECT_EQ(spawned[1].object.owner, 0);
  auto calls = f.out.All<RpcCall>(2);
  EXPECT_EQ(calls[0].method, "ApplySkin");
  EXPECT_EQ(calls[1].method, "ChangeBallOwner");
  EXPECT_EQ(calls[2].method, "DashRPC");
  EXPECT_EQ(calls[2].sender, 1);

  // The first player hears of the joiner.
  auto joinedNote = f.out.All<PlayerJoined>(1);
  ASSERT_EQ(joinedNote.size(), 1u);
  EXPECT_EQ(joinedNote[0].player.nickName, "bob");
}

TEST(RoomServer, RemovedObjectTakesItsBufferedCallsWithIt) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Create(1, "r");
  // Each object gets a call of its own, so the checks show that removing 1001 takes its call and
  // leaves that of 1002.
  for (int id : {1001, 1002}) {
    ObjectInfo o;
    o.viewId = id;
    o.templateName = "Punch";
    f.Send(1, Instantiate{o});
    f.Send(1, Rpc{id, "PunchRPC", {Value(Vec3(0, 0, float(id)))}, int32_t(RpcTarget::AllBuffered)});
  }
  f.Send(1, Destroy{1001});
  f.Connect(2, "bob");
  f.Join(2, "r");
  auto spawned = f.out.All<Spawned>(2);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].object.viewId, 1002);
  auto calls = f.out.All<RpcCall>(2);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].viewId, 1002);
}

TEST(RoomServer, MasterPassesToLowestActorAndLeaversObjectsStay) {
  ServerFixture f;
  for (uint32_t p = 1; p <= 3; ++p) f.Connect(p, "p" + std::to_string(p));
  f.Create(1, "r");
  f.Join(2, "r");
  f.Join(3, "r");
  ObjectInfo o;
  o.viewId = 1001;
  o.templateName = "Player";
  f.Send(1, Instantiate{o});
  f.Send(1, RaiseEvent{Byte{3}, Value(Array{}), int32_t(ReceiverGroup::All), 2});
  f.Send(1, LeaveRoom{});

  auto masters = f.out.All<MasterChanged>(3);
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(masters[0].actor, 2);
  auto owners = f.out.All<OwnerChanged>(3);
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners[0].owner, 0);  // the master controls it now
  auto* room = f.server.FindRoom(kVersion, "r");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->master(), 2);
  // The default options keep a leaver's objects and events, so both counts stay at 1.
  EXPECT_EQ(room->objectCount(), 1u);
  EXPECT_EQ(room->cachedEventCount(), 1u);

  // The leaver is back in the lobby with the room listed.
  auto lists = f.out.All<RoomList>(1);
  ASSERT_FALSE(lists.empty());
  EXPECT_TRUE(lists.back().full);
  EXPECT_EQ(lists.back().rooms.at(0).name, "r");
}

TEST(RoomServer, CleanupOnLeaveRemovesTheLeaversTraces) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Connect(2, "bob");
  auto opts = ServerFixture::DefaultOptions();
  opts.cleanupCacheOnLeave = true;
  f.Create(1, "r", opts);
  f.Join(2, "r");
  ObjectInfo o;
  o.viewId = 2001;
  o.templateName = "Player";
  f.Send(2, Instantiate{o});
  f.Send(2, RaiseEvent{Byte{0}, Value(1), int32_t(ReceiverGroup::All), 1});  // room cache, not global
  f.Send(2, RaiseEvent{Byte{4}, Value(2), int32_t(ReceiverGroup::All), 2});  // global: stays
  f.Send(2, LeaveRoom{});
  auto* room = f.server.FindRoom(kVersion, "r");
  EXPECT_EQ(room->objectCount(), 0u);
  EXPECT_EQ(room->cachedEventCount(), 1u);
  ASSERT_EQ(f.out.All<Destroyed>(1).size(), 1u);
}

TEST(RoomServer, PropertyWritesMergeAndReachEveryone) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Connect(2, "bob");
  f.Create(1, "r");
  f.Join(2, "r");
  f.Send(1, SetProperties{0, {{"BlueTeamScore", Value(1)}}});
  f.Send(1, SetProperties{0, {{"RedTeamScore", Value(2)}, {"Weather", Value()}}});
  // The first field picks whose set is written: 0 is the room, another number the actor. The
  // master may write for bob.
  f.Send(1, SetProperties{2, {{"SpawnIndex", Value(3)}}});
  f.Send(2, SetProperties{2, {{"team", Value(Byte{2})}}});

  auto* room = f.server.FindRoom(kVersion, "r");
  auto& props = room->options().customProperties;
  EXPECT_EQ(*props.at("BlueTeamScore").get<int32_t>(), 1);
  EXPECT_EQ(*props.at("RedTeamScore").get<int32_t>(), 2);
  EXPECT_EQ(props.count("Weather"), 0u);  // a null removes the key
  EXPECT_EQ(props.count("Password"), 1u);
  auto& bob = room->FindMember(2)->properties;
  EXPECT_EQ(*bob.at("SpawnIndex").get<int32_t>(), 3);
  EXPECT_EQ(bob.at("team").get<Byte>()->value, 2);
  // The writer gets its own change back too, so both peers see the same four in the same order.
  for (uint32_t p : {1u, 2u}) {
    auto changes = f.out.All<PropertiesChanged>(p);
    ASSERT_EQ(changes.size(), 4u) << p;
    EXPECT_EQ(changes[2].sender, 1);  // the master's write for bob
    EXPECT_EQ(changes[1].properties.size(), 2u);  // only what the write named
  }
  // A write for someone not in the room goes nowhere.
  f.Send(1, SetProperties{9, {{"x", Value(1)}}});
  // A count of exactly 1 also shows that the four writes above were accepted.
  EXPECT_EQ(f.server.counters().refused, 1u);
}

TEST(RoomServer, JoinIsRefusedForMissingFullOrClosedRoomsAndNamesAreUnique) {
  ServerFixture f;
  for (uint32_t p = 1; p <= 4; ++p) f.Connect(p, "p" + std::to_string(p));
  auto opts = ServerFixture::DefaultOptions();
  // The creator takes one of the two places, so peer 2 fills the room and peer 3 is the first
  // turned away.
  opts.maxPlayers = Byte{2};
  f.Create(1, "small", opts);
  f.Join(2, "small");
  f.Join(3, "small");
  f.Join(3, "nowhere");
  f.Create(3, "small");
  f.Create(4, "shut");
  f.Send(4, SetRoomFlags{false, true});
  f.Join(3, "shut");
  // Failures arrive in the order of the requests, so the index pairs each code with its cause.
  auto fails = f.out.All<OpFailed>(3);
  ASSERT_EQ(fails.size(), 4u);
  EXPECT_EQ(fails[0].code, int32_t(ErrorCode::GameFull));
  EXPECT_EQ(fails[1].code, int32_t(ErrorCode::GameDoesNotExist));
  EXPECT_EQ(fails[2].code, int32_t(ErrorCode::GameIdAlreadyExists));
  EXPECT_EQ(fails[3].code, int32_t(ErrorCode::GameClosed));
}

TEST(RoomServer, GameVersionsAndRegionsNeverSeeEachOthersRooms) {
  ServerFixture f;
  // A lobby is the pair of version and region: peer 2 differs from peer 1 by version, and peer 3
  // from peer 2 by region alone.
  f.Connect(1, "old", "Tormivale_v3.9");
  f.Connect(2, "new", kVersion);
  f.Connect(3, "far", kVersion, 1);
  f.Create(1, "r");
  f.Advance(1.0);
  for (uint32_t p : {2u, 3u}) {
    for (auto& list : f.out.All<RoomList>(p)) EXPECT_TRUE(list.rooms.empty()) << p;
    f.Join(p, "r");
    ASSERT_EQ(f.out.All<OpFailed>(p).size(), 1u);
    EXPECT_EQ(f.out.All<OpFailed>(p)[0].code, int32_t(ErrorCode::GameDoesNotExist));
  }
  // Same names may live side by side in each lobby.
  f.Create(2, "r");
  EXPECT_EQ(f.out.All<JoinedRoom>(2).size(), 1u);
  EXPECT_EQ(f.out.All<Welcome>(3)[0].region, 1);
}

TEST(RoomServer, LobbyListShowsOnlyLobbyKeysAndDropsHiddenRooms) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Connect(2, "browser");
  f.Create(1, "r");
  f.Advance(1.0);
  auto lists = f.out.All<RoomList>(2);
  ASSERT_GE(lists.size(), 2u);
  auto& info = lists.back().rooms.at(0);
  EXPECT_EQ(info.name, "r");
  EXPECT_EQ(info.playerCount, 1);
  EXPECT_EQ(info.maxPlayers.value, 8);
  EXPECT_EQ(info.properties.count("Status"), 1u);
  EXPECT_EQ(info.properties.count("Weather"), 0u);  // not declared for the lobby

  // AICount is a declared lobby key without a value until now, so the write adds it to the
  // listing.
  f.Send(1, SetProperties{0, {{"AICount", Value(2)}}});
  f.Advance(1.0);
  EXPECT_EQ(*f.out.All<RoomList>(2).back().rooms.at(0).properties.at("AICount").get<int32_t>(), 2);

  f.Send(1, SetRoomFlags{false, false});
  f.Advance(1.0);
  // All returns a temporary vector, so the last list must be copied; a reference would dangle
  // after this statement.
  auto last = f.out.All<RoomList>(2).back();
  // A list of changes has to say that a room is gone, so the hidden room comes as an entry marked
  // removed.
  ASSERT_EQ(last.rooms.size(), 1u);
  EXPECT_TRUE(last.rooms[0].removed);
}

TEST(RoomServer, EmptyRoomLivesForItsTimeToLive) {
  ServerFixture f;
  f.Connect(1, "ann");
  auto opts = ServerFixture::DefaultOptions();
  opts.emptyRoomTtlMs = 2000;
  f.Create(1, "kept", opts);
  f.Create(1, "x");  // refused: already in a room
  f.Send(1, LeaveRoom{});
  // The room was left at 100.0 and may stay empty for 2 s: it exists at 101.0 and is gone by
  // 102.5.
  f.Advance(1.0);
  EXPECT_NE(f.server.FindRoom(kVersion, "kept"), nullptr);
  f.Advance(1.5);
  EXPECT_EQ(f.server.FindRoom(kVersion, "kept"), nullptr);
}

TEST(RoomServer, StreamsFollowOwnershipAndGoOnlyToOthers) {
  ServerFixture f;
  for (uint32_t p = 1; p <= 3; ++p) f.Connect(p, "p" + std::to_string(p));
  f.Create(1, "r");
  f.Join(2, "r");
  f.Join(3, "r");
  ObjectInfo ball;
  ball.viewId = 100;
  ball.templateName = "Ball";
  ball.roomObject = true;
  f.Send(1, Instantiate{ball});
  // The x coordinate tags each update, so the receivers' inboxes show which ones got through: 1
  // and 4, but not 2 and 3.
  auto stream = [](float x) { return Stream{{StreamRecord{100, {Value(Vec3(x, 0, 0))}}}}; };

  f.Send(1, stream(1), zv::wire::Channel::Stream);  // master controls the room's ball
  f.Send(2, stream(2), zv::wire::Channel::Stream);  // not bob's to write
  // Bob takes the ball by his own request; from here on his records are relayed and ann's count as
  // stale, though she is still the master.
  f.Send(2, TransferOwnership{100, 2});
  f.Send(1, stream(3), zv::wire::Channel::Stream);  // stale after the hand-over
  f.Send(2, stream(4), zv::wire::Channel::Stream);

  auto seenBy3 = f.out.All<StreamRelay>(3);
  ASSERT_EQ(seenBy3.size(), 2u);
  EXPECT_EQ(seenBy3[0].sender, 1);
  EXPECT_EQ(seenBy3[1].sender, 2);
  EXPECT_EQ(seenBy3[1].records[0].values[0].get<Vec3>()->x, 4.f);
  EXPECT_TRUE(f.out.All<StreamRelay>(2).size() == 1u);  // never its own
  EXPECT_EQ(f.server.counters().staleStreams, 2u);
  auto owners = f.out.All<OwnerChanged>(1);
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners[0].owner, 2);
}

TEST(RoomServer, ViewIdsMustComeFromTheSendersRange) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Connect(2, "bob");
  f.Create(1, "r");
  f.Join(2, "r");
  struct Case {
    uint32_t peer;
    int32_t viewId;
    bool room;
    bool accepted;
  };
  // An actor's ids are actor * 1000 + n with n of at least 1, so bob's begin at 2001. Rows share
  // one room and depend on their order: the last is a duplicate only because the first was
  // accepted.
  const std::vector<Case> cases = {
      {2, 2001, false, true},  {2, 1005, false, false},  // another actor's range
      {2, 2000, false, false},                            // n = 0 is not a view
      {2, 500, true, false},                              // room objects are the master's
      {1, 500, true, true},    {1, 50, true, false},     // scene ids are not spawnable
      {1, 2001, false, false},                            // duplicate, and bob's
  };
  size_t objects = 0;
  auto* room = f.server.FindRoom(kVersion, "r");
  for (auto& c : cases) {
    ObjectInfo o;
    o.viewId = c.viewId;
    o.roomObject = c.room;
    o.templateName = "X";
    f.Send(c.peer, Instantiate{o});
    if (c.accepted) ++objects;
    EXPECT_EQ(room->objectCount(), objects) << c.viewId;
  }
  // Only an owner, creator or the master may remove.
  f.Send(2, Destroy{500});
  EXPECT_EQ(room->objectCount(), 2u);
  // Bob could not remove the room object 500, but ann, as the master, may remove his 2001.
  f.Send(1, Destroy{2001});
  EXPECT_EQ(room->objectCount(), 1u);
}

TEST(RoomServer, FriendLookupReportsOnlineAndRoom) {
  ServerFixture f;
  f.Connect(1, "ann");
  f.Connect(2, "bob");
  f.Connect(3, "cid", "Tormivale_v3.9");
  f.Create(2, "bobs room");
  f.Send(1, FindFriends{{"bob", "cid", "nobody"}});
  // One entry comes back for each name asked, in the same order, unknown ones included, so the
  // index finds the friend.
  auto list = f.out.All<FriendList>(1).at(0).friends;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_TRUE(list[0].online);
  EXPECT_EQ(list[0].room, "bobs room");
  EXPECT_FALSE(list[1].online);  // another game version is not reachable
  EXPECT_FALSE(list[2].online);
  f.server.OnDisconnect(2, f.now);
  f.Send(1, FindFriends{{"bob"}});
  EXPECT_FALSE(f.out.All<FriendList>(1).at(1).friends[0].online);
}

TEST(RoomServer, PingAnswersWithMonotonicServerTime) {
  ServerFixture f;
  // No Hello is sent: a peer can ask for the time before it has entered a lobby.
  f.server.OnConnect(1, f.now);
  f.Send(1, Ping{5.0});
  f.Advance(0.25);
  f.Send(1, Ping{6.0});
  auto pongs = f.out.All<Pong>(1);
  ASSERT_EQ(pongs.size(), 2u);
  EXPECT_EQ(pongs[0].clientTime, 5.0);
  // Only Advance moved the clock between the pings, so the difference is exactly its step.
  EXPECT_DOUBLE_EQ(pongs[1].serverTime - pongs[0].serverTime, 0.25);
}

}  // namespace
