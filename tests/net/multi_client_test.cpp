#include <set>

#include <gtest/gtest.h>

#include "net/net_fleet.h"

namespace zv::net::testing {
namespace {

std::vector<std::string> From(const Journal& j, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& l : j.lines) {
    // Searching backwards from position 0 can only match at the very start of the line, so a
    // prefix that appears further in does not count.
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

std::vector<std::string> EventsAndCalls(const Journal& j) {
  std::vector<std::string> out;
  for (auto& l : j.lines) {
    // Both kinds go into one list in the order of arrival, so a test can check events and calls
    // against each other.
    if (l.rfind("event", 0) == 0 || l.rfind("rpc", 0) == 0) out.push_back(l);
  }
  return out;
}

// The payload is an array even for one name; the journal prints its first element, as in "event 3
// bot-a from 1".
Array Names(const char* n) { return Array{Value(n)}; }

// Bob joins after everything has been sent. He gets the three cached events first and then the two
// buffered calls, though bot-c was raised after both calls. The uncached chat event and the
// unbuffered MagnetRPC are gone for him.
TEST(MultiClient, LateJoinerReplaysCachedEventsThenBufferedCallsInOrder) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  f.CreateAndJoin(ann, "r", {});
  RaiseEventOptions cached{ReceiverGroup::All, EventCaching::AddToRoomCacheGlobal};
  RaiseEventOptions plain{ReceiverGroup::All, EventCaching::None};
  ann.net->RaiseEvent(3, Value(Names("bot-a")), cached);
  ann.net->RaiseEvent(0, Value(Names("chat")), plain);
  ann.net->RaiseEvent(3, Value(Names("bot-b")), cached);
  GameObject* player = ann.Spawn();
  auto* view = player->GetComponent<NetworkView>();
  view->RPC("ApplySkin", RpcTarget::AllBuffered, int32_t(4));
  view->RPC("MagnetRPC", RpcTarget::All, 2.5f);  // not buffered
  view->RPC("DashRPC", RpcTarget::AllBuffered, Vec3(7, 0, 0));
  ann.net->RaiseEvent(3, Value(Names("bot-c")), cached);
  f.Step(10);

  bob.net->JoinRoom("r");
  // The spawned object has to exist on bob's client before its buffered calls can find a target,
  // so it is awaited first.
  ASSERT_TRUE(f.StepUntil([&] { return bob.ProbeOf(view->viewID()) != nullptr; }));
  f.Step(5);
  std::string id = std::to_string(view->viewID());
  std::vector<std::string> expected = {
      "event 3 bot-a from 1", "event 3 bot-b from 1", "event 3 bot-c from 1",
      "rpc " + id + " ApplySkin 4", "rpc " + id + " DashRPC 7.000000",
  };
  EXPECT_EQ(EventsAndCalls(bob.journal), expected);
  // The sender ran its own All calls at once, the unbuffered one included.
  EXPECT_EQ(ann.journal.Count("rpc " + id), 3u);
}

TEST(MultiClient, RemovedObjectsBufferedCallsAreNotReplayed) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  f.CreateAndJoin(ann, "r", {});
  GameObject* kept = ann.Spawn();
  GameObject* gone = ann.Spawn();
  int32_t keptId = kept->GetComponent<NetworkView>()->viewID();
  int32_t goneId = gone->GetComponent<NetworkView>()->viewID();
  kept->GetComponent<NetworkView>()->RPC("ApplySkin", RpcTarget::AllBuffered, int32_t(1));
  gone->GetComponent<NetworkView>()->RPC("ApplySkin", RpcTarget::AllBuffered, int32_t(2));
  // The server has to hold both buffered calls before the object goes, otherwise there would be
  // nothing to clear away.
  f.Step(3);
  {
    AppScope scope(*ann.app);
    ASSERT_TRUE(ann.net->Destroy(gone));
  }
  f.Step(3);
  bob.net->JoinRoom("r");
  ASSERT_TRUE(f.StepUntil([&] { return bob.View(keptId) != nullptr; }));
  f.Step(5);
  EXPECT_EQ(bob.View(goneId), nullptr);
  // The whole list is compared, so a call for the removed object would be noticed even though its
  // view does not exist on bob's client.
  EXPECT_EQ(From(bob.journal, "rpc"), std::vector<std::string>{"rpc " + std::to_string(keptId) + " ApplySkin 1"});
}

TEST(MultiClient, OwnershipMovesToTheToucherAndOldRecordsAreIgnored) {
  Fleet f;
  realtime::LinkOptions slow;
  slow.delay = 0.08;  // ann's records are still under way when bob takes over
  Client& ann = f.Add("ann", kVersion, slow);
  Client& bob = f.Add("bob");
  Client& cid = f.Add("cid");
  f.CreateAndJoin(ann, "r", {&bob, &cid});
  GameObject* ball = ann.Spawn("Ball", Vec3(1, 0, 0));
  int32_t id = ball->GetComponent<NetworkView>()->viewID();
  ASSERT_TRUE(f.StepUntil([&] { return bob.ProbeOf(id) && !bob.ProbeOf(id)->received.empty(); }));
  f.Step(20);

  NetworkView* bobView = bob.View(id);
  // The new place, x = 2 in place of 1, tells bob's records from ann's in the checks below.
  bobView->transform().SetPosition(Vec3(2, 0, 0));
  bobView->RequestOwnership();
  EXPECT_TRUE(bobView->isMine());  // at once, before the server has answered
  // The count is taken right at the takeover. Ann's link is 0.08 s slow, so her records for x = 1
  // go on arriving for some frames after it.
  size_t bobHad = bob.ProbeOf(id)->received.size();
  f.Step(60);

  // Bob read nothing of ann's after the touch, though her records kept arriving.
  EXPECT_EQ(bob.ProbeOf(id)->received.size(), bobHad);
  // The counter shows that late records did arrive and were dropped; without it the unchanged
  // count above could also mean that none had come.
  EXPECT_GT(bob.net->staleStreamRecords(), 0u);
  // Everyone else now follows bob's writes; ann too, as a reader.
  ASSERT_FALSE(cid.ProbeOf(id)->received.empty());
  EXPECT_EQ(cid.ProbeOf(id)->received.back().x, 2.f);
  EXPECT_FALSE(ann.View(id)->isMine());
  EXPECT_EQ(ann.View(id)->ownerActorNr(), bob.net->localActor());
  ASSERT_FALSE(ann.ProbeOf(id)->received.empty());
  // Ann has turned from writer into reader: her own probe now receives bob's value.
  EXPECT_EQ(ann.ProbeOf(id)->received.back().x, 2.f);
}

TEST(MultiClient, MasterClientIsHandedOnWhenItLeaves) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  Client& cid = f.Add("cid");
  f.CreateAndJoin(ann, "r", {&bob, &cid});
  EXPECT_TRUE(ann.net->IsMasterClient());
  GameObject* bot = nullptr;
  {
    AppScope scope(*ann.app);
    // A room object belongs to the room and not to ann, which is why it outlives her leaving; an
    // object of her own would go with her.
    bot = ann.net->InstantiateRoomObject("Player", Vec3(0.f), Quat(1, 0, 0, 0));
  }
  ASSERT_NE(bot, nullptr);
  int32_t botId = bot->GetComponent<NetworkView>()->viewID();
  f.Step(5);
  EXPECT_FALSE(bob.View(botId)->isMine());

  ann.net->LeaveRoom();
  ASSERT_TRUE(f.StepUntil([&] { return bob.net->IsMasterClient(); }));
  f.Step(3);
  EXPECT_EQ(cid.net->room()->masterClientId, bob.net->localActor());
  // Exactly one notice: cid must hear of the new master once, not once for each client.
  EXPECT_EQ(cid.journal.Count("master bob"), 1u);
  EXPECT_EQ(cid.journal.Count("player left ann"), 1u);
  EXPECT_TRUE(bob.View(botId)->isMine());  // room objects follow the master
  EXPECT_FALSE(cid.View(botId)->isMine());
  EXPECT_TRUE(ann.net->InLobby());
  // Ann has left the room, so its objects are gone from her scene although they live on for bob
  // and cid.
  EXPECT_EQ(ann.View(botId), nullptr);
}

TEST(MultiClient, OnlyADepartedMasterCountsAsAFormerMaster) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  Client& cid = f.Add("cid");
  f.CreateAndJoin(ann, "r", {&bob, &cid});
  const int32_t annActor = ann.net->localActor(), cidActor = cid.net->localActor();
  ann.net->LeaveRoom();  // the master goes: bob takes over
  ASSERT_TRUE(f.StepUntil([&] { return bob.net->IsMasterClient(); }));
  cid.net->LeaveRoom();  // cid was never master
  f.Step(5);
  EXPECT_EQ(bob.net->room()->formerMasters, std::set<int32_t>{annActor});
  // A late joiner learns it from the server, not from who happens to be gone.
  Client& dan = f.Add("dan");
  dan.net->JoinRoom("r");
  ASSERT_TRUE(f.StepUntil([&] { return dan.net->InRoom(); }));
  EXPECT_EQ(dan.net->room()->formerMasters.count(annActor), 1u);
  EXPECT_EQ(dan.net->room()->formerMasters.count(cidActor), 0u);
}

TEST(MultiClient, PropertyWritesMergeAndEveryoneSeesTheSameSet) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  Client& cid = f.Add("cid");
  f.CreateAndJoin(ann, "r", {&bob, &cid});
  ann.net->SetRoomProperties({{"BlueTeamScore", Value(1)}});
  // An empty Value deletes the key, so Status must be missing afterwards and not merely be empty.
  ann.net->SetRoomProperties({{"RedTeamScore", Value(2)}, {"Status", Value()}});
  bob.net->SetTeam(2);
  // The three writes to bob's properties come from two clients and touch different keys, so each
  // must leave the others standing.
  ann.net->SetPlayerProperties(bob.net->localActor(), {{"SpawnIndex", Value(3)}});
  bob.net->SetLocalPlayerProperties({{"ReadyStatus", Value(true)}});
  f.Step(10);
  // The senders are checked along with cid, as all three have to hold the same set and report each
  // change once.
  for (Client* c : {&ann, &bob, &cid}) {
    auto& props = c->net->room()->customProperties;
    EXPECT_EQ(*props.at("BlueTeamScore").get<int32_t>(), 1) << c->name;
    EXPECT_EQ(*props.at("RedTeamScore").get<int32_t>(), 2) << c->name;
    EXPECT_EQ(props.count("Status"), 0u) << c->name;
    EXPECT_EQ(*props.at("Password").get<std::string>(), "") << c->name;
    const NetPlayer* b = c->net->room()->Player(bob.net->localActor());
    EXPECT_EQ(b->team(), 2) << c->name;
    EXPECT_EQ(*b->Get("SpawnIndex")->get<int32_t>(), 3) << c->name;
    EXPECT_EQ(*b->Get("ReadyStatus")->get<bool>(), true) << c->name;
    EXPECT_EQ(c->journal.Count("room props BlueTeamScore"), 1u) << c->name;
    // A deleted key is reported together with the changed ones of the same write.
    EXPECT_EQ(c->journal.Count("room props RedTeamScore Status"), 1u) << c->name;
    EXPECT_EQ(c->journal.Count("player props bob team"), 1u) << c->name;
  }
}

TEST(MultiClient, EventsToAllReachTheSenderAndOthersDoNot) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  f.CreateAndJoin(ann, "r", {&bob});
  ann.net->RaiseEvent(4, Value(Array{Value("hello"), Value("ALL")}), {ReceiverGroup::All, EventCaching::None});
  ann.net->RaiseEvent(0, Value(Names("others only")), {ReceiverGroup::Others, EventCaching::None});
  f.Step(5);
  EXPECT_EQ(From(ann.journal, "event"), std::vector<std::string>{"event 4 hello from 1"});
  // Bob gets both events in the order they were sent, while the second one, meant for the others,
  // does not come back to ann.
  EXPECT_EQ(From(bob.journal, "event"), (std::vector<std::string>{"event 4 hello from 1", "event 0 others only from 1"}));
}

TEST(MultiClient, CallsRunOnlyTheHandlerWithExactlyTheirParameterTypes) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  f.CreateAndJoin(ann, "r", {&bob});
  GameObject* p = ann.Spawn();
  auto* view = p->GetComponent<NetworkView>();
  std::string id = std::to_string(view->viewID());
  f.Step(3);

  // Argument types must match exactly, with no conversion between numbers: only the third of these
  // calls finds the handler.
  view->RPC("MagnetRPC", RpcTarget::Others, int32_t(5));  // handler takes a float
  view->RPC("MagnetRPC", RpcTarget::Others, 5.0);         // a double is no float either
  view->RPC("MagnetRPC", RpcTarget::Others, 5.0f);
  // Two handlers share this name and are told apart by their parameters: with a leading int the
  // player version runs, without it the ball version. The vector alone fits neither.
  view->RPC("PortalRPC", RpcTarget::Others, int32_t(9), Vec3(1, 2, 3), Quat(1, 0, 0, 0));
  view->RPC("PortalRPC", RpcTarget::Others, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
  view->RPC("PortalRPC", RpcTarget::Others, Vec3(1, 2, 3));
  // The call carries only the 7; the "from 1" in the journal is the sender, which the receiving
  // side adds for handlers that ask for it.
  view->RPC("WithInfo", RpcTarget::Others, int32_t(7));
  f.Step(5);
  std::vector<std::string> expected = {"rpc " + id + " MagnetRPC 5.000000", "rpc " + id + " PortalRPC player 9",
                                       "rpc " + id + " PortalRPC ball", "rpc " + id + " WithInfo 7 from 1"};
  EXPECT_EQ(From(bob.journal, "rpc"), expected);
  // Three are dropped: MagnetRPC with an int, MagnetRPC with a double and PortalRPC with only a
  // vector. The calls after them still run.
  EXPECT_EQ(bob.net->droppedRpcs(), 3u);
  EXPECT_TRUE(bob.app->log().Contains("dropped RPC MagnetRPC(int)"));
  EXPECT_TRUE(bob.app->log().Contains("dropped RPC PortalRPC(vector)"));
}

TEST(MultiClient, TwoGameVersionsNeverSeeEachOthersRooms) {
  Fleet f;
  Client& now = f.Add("now");
  Client& old = f.Add("old", "Tormivale_v3.9");
  Client& peer = f.Add("peer");
  now.net->CreateRoom("arena", Fleet::GameRoom());
  old.net->CreateRoom("legacy", Fleet::GameRoom());
  f.Step(60);
  // The server holds two rooms by now, but a list shows only those of the client's own game
  // version.
  ASSERT_EQ(peer.net->roomList().size(), 1u);
  EXPECT_EQ(peer.net->roomList()[0].name, "arena");
  EXPECT_EQ(peer.net->roomList()[0].playerCount, 1);
  // Knowing the name does not help: to this version the room does not exist, and the failed join
  // leaves the client in the lobby.
  peer.net->JoinRoom("legacy");
  f.Step(5);
  EXPECT_EQ(peer.journal.Count("join failed " + std::to_string(int32_t(wire::ErrorCode::GameDoesNotExist))), 1u);
  EXPECT_TRUE(peer.net->InLobby());
  // The counterpart: a client of the old version sees its room, so it was hidden from the others
  // and not lost.
  Client& old2 = f.Add("old2", "Tormivale_v3.9");
  f.Step(5);
  ASSERT_EQ(old2.net->roomList().size(), 1u);
  EXPECT_EQ(old2.net->roomList()[0].name, "legacy");
}

TEST(MultiClient, SceneLoadHoldsMessagesUntilTheNewSceneIsThere) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  f.CreateAndJoin(ann, "r", {&bob});
  // Bob loads the match scene when told, as the lobby's countdown does.
  bob.net->AddEventCallback([&](uint8_t code, const Value&, int32_t) {
    // The load begins while messages of the same batch are still waiting. They have to be held
    // back, or the new object would be created in the scene that is about to be replaced.
    if (code == 2) bob.net->LoadLevel("GameScene");
  });
  ann.net->RaiseEvent(2, Value(), {ReceiverGroup::Others, EventCaching::None});
  GameObject* p = ann.Spawn();  // arrives in the same batch, right behind the event
  int32_t id = p->GetComponent<NetworkView>()->viewID();
  p->GetComponent<NetworkView>()->RPC("ApplySkin", RpcTarget::AllBuffered, int32_t(6));
  f.Step(6);
  EXPECT_EQ(bob.app->scene().name(), "GameScene");
  ASSERT_NE(bob.View(id), nullptr);
  // Finding the view is not enough; its object must belong to the scene that is now loaded.
  EXPECT_EQ(&bob.View(id)->scene(), &bob.app->scene());
  // Held messages are delivered once: the call is neither lost with the old scene nor repeated in
  // the new one.
  EXPECT_EQ(bob.journal.Count("rpc " + std::to_string(id) + " ApplySkin 6"), 1u);
  EXPECT_TRUE(bob.net->isMessageQueueRunning());
}

TEST(MultiClient, StreamsAreWrittenTwentyTimesASecond) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  f.CreateAndJoin(ann, "r", {&bob});
  GameObject* p = ann.Spawn("Player", Vec3(3, 0, 0));
  int32_t id = p->GetComponent<NetworkView>()->viewID();
  // Half a second to let the spawn arrive and the stream start, so the measured part holds only
  // steady sending.
  f.Step(30);
  size_t before = bob.ProbeOf(id)->received.size();
  f.Step(120);  // two seconds at 60 frames a second
  size_t got = bob.ProbeOf(id)->received.size() - before;
  // Two seconds at 20 records each give 40; two more or fewer are allowed for where the ends of
  // the window fall.
  EXPECT_GE(got, 38u);
  EXPECT_LE(got, 42u);
  EXPECT_EQ(bob.ProbeOf(id)->received.back().x, 3.f);
  EXPECT_TRUE(ann.ProbeOf(id)->received.empty());  // the owner never reads its own
}

TEST(MultiClient, LossAndJitterDropOnlyStreamRecordsNeverCalls) {
  Fleet f;
  realtime::LinkOptions rough;
  rough.delay = 0.03;
  rough.jitter = 0.04;
  rough.loss = 0.3;
  // A fixed seed makes the same packets go missing in every run, so a failure can be repeated.
  rough.seed = 7;
  Client& ann = f.Add("ann", kVersion, rough);
  Client& bob = f.Add("bob", kVersion, rough);
  f.CreateAndJoin(ann, "r", {&bob});
  GameObject* p = ann.Spawn();
  auto* view = p->GetComponent<NetworkView>();
  for (int i = 0; i < 30; ++i) {
    view->RPC("ApplySkin", RpcTarget::Others, int32_t(i));
    // The calls are spread over many frames, so that loss and reordering strike between them and
    // not one packet as a whole.
    f.Step(2);
  }
  // Lost calls need time to be sent again before they are counted.
  f.Step(120);
  auto calls = From(bob.journal, "rpc");
  ASSERT_EQ(calls.size(), 30u);
  // The calls have to arrive complete and in the order of sending, although the packets beneath
  // them may overtake one another.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(calls[i], "rpc " + std::to_string(view->viewID()) + " ApplySkin " + std::to_string(i));
  size_t records = bob.ProbeOf(view->viewID())->received.size();
  EXPECT_GT(records, 10u);
  EXPECT_LT(records, 60u);  // about 80 were written; many were lost or overtaken
}

TEST(MultiClient, ServerTimeEstimateFollowsTheServerClock) {
  Fleet f;
  realtime::LinkOptions far;
  far.delay = 0.1;
  Client& ann = f.Add("ann", kVersion, far);
  // The estimate gets better with each exchange, so the client runs for five seconds before it is
  // judged.
  f.Step(300);
  double estimate = ann.net->ServerTime();
  double actual = f.hub.server().ServerTime(f.hub.now());
  // The link takes 0.1 s each way. An estimate that left the travel time out would be about 0.1 s
  // behind and fail the 0.02 s limit.
  EXPECT_NEAR(estimate, actual, 0.02);
  // In milliseconds, there and back: twice 0.1 s is 200.
  EXPECT_NEAR(ann.net->GetPing(), 200, 20);
  f.Step(60);
  // One more second of steps must move the estimate on by about as much, so it runs like a clock
  // and does not stand still between exchanges.
  EXPECT_GT(ann.net->ServerTime(), estimate + 0.9);
}

TEST(MultiClient, FriendLookupTellsOnlineStateAndRoom) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  f.CreateAndJoin(bob, "bobs room", {});
  ann.net->FindFriends({"bob", "zed"});
  f.Step(3);
  auto& list = ann.listener.friends;
  // The answers come in the order of the names asked for. A name that is not connected still gets
  // an entry, marked offline, so the two lists can be matched by index.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].online);
  EXPECT_EQ(list[0].room, "bobs room");
  EXPECT_FALSE(list[1].online);
}

TEST(MultiClient, RoomListFollowsCreationCountsAndClosing) {
  Fleet f;
  Client& ann = f.Add("ann");
  Client& bob = f.Add("bob");
  Client& browser = f.Add("browser");
  f.CreateAndJoin(ann, "r", {&bob});
  // The lobby's list is not brought up to date with every change, so the test leaves it time
  // before it looks.
  f.Step(40);
  ASSERT_EQ(browser.net->roomList().size(), 1u);
  EXPECT_EQ(browser.net->roomList()[0].playerCount, 2);
  EXPECT_EQ(browser.net->roomList()[0].properties.count("Status"), 1u);
  // The room is both closed and hidden: hiding takes it out of the list, closing refuses those who
  // still know its name.
  ann.net->SetRoomOpenVisible(false, false);
  f.Step(40);
  EXPECT_TRUE(browser.net->roomList().empty());
  browser.net->JoinRoom("r");
  f.Step(5);
  // The code is GameClosed and not GameDoesNotExist, so a player can be told that the room is
  // there but takes nobody in.
  EXPECT_EQ(browser.journal.Count("join failed " + std::to_string(int32_t(wire::ErrorCode::GameClosed))), 1u);
}

}  // namespace
}  // namespace zv::net::testing
