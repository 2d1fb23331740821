/*
 * Helpers through which match tests set up, drive and read several clients living in one process.
 * A test starts the harness, adds bots if it wants them, and calls WaitForPlay before touching the
 * ball or the score. Work that depends on the current App runs inside h.With, which selects the
 * client. A player is known across clients by the network view ID that ViewOf reads on the
 * player's own client; Character and Touch build on it. ScoreEvents records award events per
 * client, and LateJoiner brings in a further client that the harness does not step itself.
 */
#include "match_fixture.h"

#include <gtest/gtest.h>

#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/goal_event.h"
#include "match/scene/match_setup.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"
#include "rooms/room_ai_list.h"
#include "rooms/remote_call.h"
#include "rooms/room_link.h"
#include "rooms/utilit.h"

namespace zv::game::test {

HarnessOptions Options(int humans, int maxPlayers) {
  HarnessOptions o;
  o.humans = humans;
  o.maxPlayers = maxPlayers;
  o.dt = kDt;
  return o;
}

// Bots differ only in name, team and spawn index. The player list test expects this rank and these
// weapon levels, so a change here must be made there too.
AIParticipant Bot(const std::string& name, Team team, int spawnIndex) {
  AIParticipant b;
  b.nickName = name;
  b.aiRank = 3;
  b.characterLevel = 2;
  b.characterIndex = 4;
  b.team = team;
  b.spawnIndex = spawnIndex;
  b.weaponData = {{"", Weapons::Punch, 1}, {"", Weapons::Magnet, 2}};
  return b;
}

// Nothing is sent: each client's own list is filled directly, so all of them hold the same bots.
void AddBots(MatchHarness& h, const std::vector<AIParticipant>& bots) {
  for (int i = 0; i < h.size(); ++i) {
    h.With(i, [&] {
      for (const AIParticipant& b : bots) RoomAIList::AddAI(b);
      return 0;
    });
  }
}

// Valid only while client i has a match controller; the pointer is not checked.
GameController& Gc(MatchHarness& h, int i) {
  return *h.controller(i);
}

BallID* Ball(MatchHarness& h, int i) {
  return Gc(h, i).ballHolder.ballID.get();
}

int ViewOf(MatchHarness& h, int p) {
  GameObject* me = Gc(h, p).localPlayer();
  auto* view = me ? me->GetComponent<net::NetworkView>() : nullptr;
  return view ? view->viewID() : -1;
}

// Client i's copy of player p's character, or null if i has none.
PlayerID* Character(MatchHarness& h, int i, int p) {
  const int view = ViewOf(h, p);
  return h.With(i, [&]() -> PlayerID* {
    net::NetworkView* v = RoomLink::FindView(view);
    return v ? v->GetComponent<PlayerID>() : nullptr;
  });
}

// Returns -1 when no client is master; callers use the result as an index.
int Master(MatchHarness& h) {
  for (int i = 0; i < h.size(); ++i) {
    if (h.player(i).net->IsMasterClient()) return i;
  }
  return -1;
}

double ServerTime(MatchHarness& h, int i) {
  return h.player(i).net->ServerTime();
}

int RoomInt(MatchHarness& h, int i, const std::string& key, int fallback) {
  return h.With(i, [&] { return RoomLink::RoomInt(key, fallback); });
}

// The actor number comes from p's client, the property from what client i knows; -1 if it is not
// set there.
int PlayerSpawnIndex(MatchHarness& h, int i, int p) {
  const int actor = h.player(p).net->localActor();
  return h.With(i, [&] { return RoomLink::PlayerInt(actor, "SpawnIndex", -1); });
}

namespace {
bool Awake(BallID* ball) {
  return ball && ball->sphereCollider && ball->sphereCollider->enabled();
}
}  // namespace

bool WaitForPlay(MatchHarness& h, double timeout) {
  return h.StepUntil(
      [&] {
        for (int i = 0; i < h.size(); ++i) {
          GameController& gc = Gc(h, i);
          if (!gc.isStart || gc.isReset || !Awake(Ball(h, i))) return false;
          const std::string& t = gc.countDownText->text;
          // A label still showing a number means the countdown runs; "GO" or blank means play.
          if (t != "GO" && !t.empty()) return false;
        }
        return true;
      },
      timeout);
}

// Only sends the call. The caller must step the harness for it to arrive.
void Touch(MatchHarness& h, int from, int p) {
  const int view = ViewOf(h, p);
  BallID* ball = Ball(h, from);
  ASSERT_NE(ball, nullptr);
  h.With(from, [&] {
    SendCall(*ball->GetComponent<net::NetworkView>(), vocab::call::ChangeBallOwner, int32_t(view));
    return 0;
  });
}

void PlaceBallInGoal(MatchHarness& h, Team defending, const Vec3& offset) {
  const int m = Master(h);
  BallID* ball = Ball(h, m);
  ASSERT_NE(ball, nullptr);
  const float side = Gc(h, m).GetGoalPost(defending).z > 0.f ? 1.f : -1.f;
  const Vec3 mouth{0.f, layout::kBallRadius, side * layout::kGoalMouthZ};
  // A positive offset.z points away from midfield at either end: 3 gives mouth + 3 on the positive
  // side and -(mouth + 3) on the other.
  const Vec3 at = mouth + Vec3(offset.x, offset.y, side * offset.z);
  h.With(m, [&] {
    ball->transform().SetPosition(at);
    if (Rigidbody* body = ball->rigidbody.get()) {
      // Stops the ball, or its old speed could carry it off the spot.
      body->SetVelocity(vec3::zero);
      body->SetAngularVelocity(vec3::zero);
    }
    return 0;
  });
}

std::vector<std::string> PopupTexts(MatchHarness& h, int i) {
  std::vector<std::string> out;
  GameObject* canvas = Gc(h, i).mainCanvas.get();
  if (!canvas) return out;
  for (int c = 0; c < canvas->transform().childCount(); ++c) {
    auto* ev = canvas->transform().GetChild(c)->gameObject().GetComponent<GoalEvent>();
    if (ev && ev->eventText) out.push_back(ev->eventText->text);
  }
  return out;
}

ScoreEvents::ScoreEvents(MatchHarness& h)
    : received_(std::make_shared<std::vector<std::vector<std::array<int, 4>>>>(static_cast<size_t>(h.size()))) {
  for (int i = 0; i < h.size(); ++i) {
    // Each listener shares ownership of the store, so it stays valid even if a listener outlives
    // this object.
    auto store = received_;
    h.With(i, [&] {
      return RoomLink::AddEventListener([store, i](uint8_t code, const wire::Value& content, int) {
        if (code != Utilit::addPlayerScore) return;
        const wire::Array* a = content.get<wire::Array>();
        // -100 marks an entry that is absent or not an int32, which keeps it apart from a real 0.
        std::array<int, 4> payload{-100, -100, -100, -100};
        for (size_t k = 0; a && k < 4 && k < a->size(); ++k) {
          if (const int32_t* v = (*a)[k].get<int32_t>()) payload[k] = *v;
        }
        store->at(static_cast<size_t>(i)).push_back(payload);
      });
    });
  }
}

// Goes through lobby, room and, if asked, the match scene. Each stage has its own budget of frames
// and a timeout returns false.
bool LateJoiner::Join(MatchHarness& h, bool loadMatch, const std::string& name, int frames) {
  AppOptions o;
  o.profile = name;
  o.dataDir = h.options().dataDir.string();
  o.log.console = false;
  app = std::make_unique<App>(o);
  AppScope scope(*app);
  RegisterMatch(*app);
  app->RegisterScene("MainMenu", [](Scene&) {});
  app->LoadSceneNow("MainMenu");
  net = &app->Service<net::NetClient>();
  net->SetTransportFactory(h.hub()->Factory());
  net::NetSettings s;
  s.gameVersion = "Tormivale_v4.0";
  s.userId = s.nickName = name;
  net->ConnectUsingSettings(s);
  if (!StepWith(h, [&] { return net->InLobby(); }, frames)) return false;
  net->JoinRoom(h.options().roomName);
  if (!StepWith(h, [&] { return net->InRoom(); }, frames)) return false;
  if (!loadMatch) return true;
  net->LoadLevel(kGameSceneName);
  return StepWith(
      h,
      [&] {
        AppScope scope(*app);
        return app->scene().name() == kGameSceneName && GameController::Instance();
      },
      frames);
}

// Steps the harness and the joiner together, since both ends must run for messages to pass.
bool LateJoiner::StepWith(MatchHarness& h, const std::function<bool()>& done, int frames) {
  for (int f = 0; f < frames; ++f) {
    if (done()) return true;
    h.Step();
    app->Step(kDt);
  }
  return done();
}

void ScoreEvents::Clear() {
  // Empties the inner lists only; the listeners still index one per client.
  for (auto& v : *received_) v.clear();
}

}  // namespace zv::game::test
