// Ball ownership moving with the latest toucher, and the glide of remote copies.
#include <gtest/gtest.h>

#include "characters/ai_controller.h"
#include "match/field/ball_id.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/scene/match_setup.h"
#include "match/network_sync.h"
#include "match_fixture.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "platform/physics/rigidbody.h"
#include "progression/player_data.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

using namespace test;

Vec3 Flat(const Vec3& v) {
  return {v.x, 0.f, v.z};
}

net::NetworkView& BallView(MatchHarness& h, int i) {
  return *Ball(h, i)->GetComponent<net::NetworkView>();
}

// Player p runs at the ball until its own client has taken the ball over.
bool TouchByRunning(MatchHarness& h, int p) {
  h.player(p).script = MatchHarness::Striker(*h.player(p).app);
  const bool took = h.StepUntil([&] { return BallView(h, p).ownerActorNr() == h.player(p).net->localActor(); }, 12.0);
  h.player(p).script = nullptr;
  return took;
}

TEST(BallOwnership, FollowsTheLatestToucherOnEveryClient) {
  // Room for a late joiner; a bot fills the place meanwhile and is parked in a corner.
  MatchHarness h(Options(2, 3));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Rook", Team::Blue, 8)});
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  h.With(master, [] {
    for (AIController* bot : App::Current()->scene().FindObjectsOfType<AIController>()) {
      bot->transform().SetPosition({-45.f, 1.f, -95.f});
    }
    return 0;
  });
  ASSERT_EQ(BallView(h, 0).ownerActorNr(), h.player(master).net->localActor());

  struct Touch {
    int player;
    const char* name;
  };
  const Touch touches[] = {{1, "red player, not the master"}, {0, "blue player, the master"}};
  PlayerID* lastRed = nullptr;
  PlayerID* lastBlue = nullptr;
  for (const Touch& t : touches) {
    SCOPED_TRACE(t.name);
    const int previous = t.player == 0 ? 1 : 0;
    ASSERT_TRUE(TouchByRunning(h, t.player));
    h.Advance(0.5);
    const int actor = h.player(t.player).net->localActor();
    for (int i = 0; i < h.size(); ++i) {
      SCOPED_TRACE("client " + std::to_string(i));
      EXPECT_EQ(BallView(h, i).ownerActorNr(), actor);
      EXPECT_EQ(BallView(h, i).isMine(), i == t.player);
      BallID& ball = *Ball(h, i);
      EXPECT_EQ(ball.currentOwner.get(), Character(h, i, t.player));
      (h.player(t.player).team == Team::Red ? lastRed : lastBlue) = Character(h, 0, t.player);
      const int redView = lastRed ? lastRed->GetComponent<net::NetworkView>()->viewID() : -1;
      const int blueView = lastBlue ? lastBlue->GetComponent<net::NetworkView>()->viewID() : -1;
      auto viewOf = [](const Ref<PlayerID>& id) { return id ? id->GetComponent<net::NetworkView>()->viewID() : -1; };
      EXPECT_EQ(viewOf(ball.lastTouchedRedTeamPlayer), redView);
      EXPECT_EQ(viewOf(ball.lastTouchedBlueTeamPlayer), blueView);
    }
    // The previous owner no longer writes the ball: nothing stale reaches the new one.
    const uint64_t stale = h.player(t.player).net->staleStreamRecords();
    h.Advance(1.0);
    EXPECT_EQ(h.player(t.player).net->staleStreamRecords(), stale);
    // ... and it glides its copy towards what the new owner writes.
    BallID& copy = *Ball(h, previous);
    auto gap = [&] { return Distance(copy.transform().position(), Ball(h, t.player)->transform().position()); };
    h.With(previous, [&] {
      copy.transform().SetPosition(copy.transform().position() + Vec3(6.f, 0.f, 0.f));
      return 0;
    });
    const float before = gap();
    h.Step(10);
    EXPECT_LT(gap(), 0.6f * before);
  }

  // A later client replays the buffered touches and ends with the same owner.
  LateJoiner late;
  ASSERT_TRUE(late.Join(h));
  ASSERT_TRUE(late.StepWith(h, [&] { return late.app->scene().FindObjectOfType<BallID>() != nullptr; }));
  for (int f = 0; f < 30; ++f)
    late.StepWith(
        h, [] { return false; }, 1);
  AppScope scope(*late.app);
  BallID* ball = late.app->scene().FindObjectOfType<BallID>();
  ASSERT_NE(ball, nullptr);
  ASSERT_NE(ball->currentOwner.get(), nullptr);
  EXPECT_EQ(ball->currentOwner->GetComponent<net::NetworkView>()->viewID(), ViewOf(h, 0));
  EXPECT_EQ(ball->GetComponent<net::NetworkView>()->ownerActorNr(), h.player(0).net->localActor());
}

TEST(StateStreams, RemoteCopyClosesAboutEightPercentOfTheGapPerFrame) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  h.Advance(1.0);  // everyone has landed and stands still
  GameObject* mine = Gc(h, 0).localPlayer();
  const Vec3 truth = mine->transform().position();
  PlayerID* copy = Character(h, 1, 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_LT(Distance(Flat(copy->transform().position()), Flat(truth)), 0.05f);
  h.With(1, [&] {
    copy->transform().SetPosition(truth + Vec3(4.f, 0.f, 0.f));
    if (auto* body = copy->GetComponent<Rigidbody>()) body->SetVelocity(vec3::zero);
    return 0;
  });
  float gap = Distance(Flat(copy->transform().position()), Flat(truth));
  for (int f = 0; f < 8; ++f) {
    h.Step();
    const float next = Distance(Flat(copy->transform().position()), Flat(truth));
    EXPECT_NEAR(1.f - next / gap, 1.f / 12.f, 0.01f) << "frame " << f;
    gap = next;
  }
  // The owner's copy is driven by its own physics, never pulled to a received pose.
  EXPECT_LT(Distance(Flat(mine->transform().position()), Flat(truth)), 0.05f);
  EXPECT_LT(Distance(Flat(h.With(0, [&] { return mine->GetComponent<NetworkPlayer>()->correctPos; })), Flat(truth)),
            0.05f + Magnitude(Flat(truth)))
      << "nothing written into the owner's target";
}

}  // namespace
}  // namespace zv::game
