#include "characters/ai_controller.h"

#include <cmath>

#include "match/field/ball_id.h"
#include "match/field/match_view.h"
#include "match/field/player_id.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "rooms/game_random.h"
#include "rooms/remote_call.h"
#include "rooms/room_ai_list.h"

namespace zv::game {

namespace {
float Round3(float v) { return std::round(v * 1000.f) / 1000.f; }
// The dodge windows of the time spent near the ball: (1, 1.1] and (4.9, 5].
bool InDodgeWindow(float t) { return (t > 1.f && t <= 1.1f) || (t > 4.9f && t <= 5.f); }
}  // namespace

void AIController::Awake() {
  CharacterMotor::Awake();
  if (!playerID) playerID.Reset(GetComponent<PlayerID>());
}

void AIController::Steer(float dt, float bodySpeed, const Vec3& position, const Vec3& facing, const Vec3& ball,
                         const Vec3& goalpost) {
  inputW = 0.f;
  if (bodySpeed < kStuckSpeed) {
    stuckTimer += dt;
    if (stuckTimer >= kStuckSeconds) {
      stuckTimer = 0.f;
      timer = kSwitchSeconds;
      isBallTarget = true;
    }
  } else {
    stuckTimer = 0.f;
  }
  const float a1 = Round3(Dot(Normalized(goalpost - position), facing));
  const float a2 = Round3(Dot(Normalized(goalpost - ball), facing));
  if (a2 > kLinedUp && a1 > kLinedUp) {
    move = Normalized(ball - position);
    timer = kSwitchSeconds;
    return;
  }
  timer += dt;
  if (timer >= kSwitchSeconds) {
    timer = 0.f;
    const bool wasChasing = isBallTarget;
    isBallTarget = !isBallTarget;
    if (wasChasing) {
      GameRandom& rnd = GameRandom::Current();
      const float x = rnd.Range(-50.f, 50.f);
      const float z = rnd.Range(-100.f, 100.f);
      move = Normalized(position - Vec3(x, kRoamY, z));
    }
  }
  const float toBall = Distance(ball, position);
  if (isBallTarget) {
    move = Normalized(ball - position);
    if (toBall < kNearBall) {
      closeToTargetTimer += dt;
      if (InDodgeWindow(closeToTargetTimer)) inputW = 1.f;
      if (closeToTargetTimer >= kNearBallSeconds) {
        timer = kSwitchSeconds;
        closeToTargetTimer = 0.f;
        isBallTarget = false;
      }
    }
  } else if (toBall >= kFarBall) {
    closeToTargetTimer += dt;
    if (closeToTargetTimer >= kFarBallSeconds) {
      timer = kSwitchSeconds;
      closeToTargetTimer = 0.f;
      isBallTarget = false;
    }
  }
}

void AIController::Update() {
  CharacterMotor::Update();
  if (Rigidbody* body = rigidbody.get()) body->SetIsKinematic(isFreeze);
}

Vec3 AIController::Facing() const {
  if (transform().childCount() == 0) return transform().forward() * Vec3(1.f, 0.f, 1.f);
  const Vec3 f = transform().GetChild(0)->forward();
  return {f.x, 0.f, f.z};
}

void AIController::FixedUpdate() {
  Rigidbody* body = rigidbody.get();
  if (!body) return;
  const float dt = app().time().fixedDeltaTime();
  MatchView* match = MatchView::Instance();
  BallID* ball = CurrentBall();
  PlayerID* id = playerID.get();
  if (match && ball && id) {
    const Vec3 goal = match->GetGoalPost(OtherTeam(id->team));
    Steer(dt, Magnitude(body->velocity()), transform().position(), Facing(), ball->transform().position(), goal);
  } else {
    move = vec3::zero;  // nothing to play: no ball between goals
  }
  if (!inAir && !inDash) {
    ConstantForce* extra = constantForce.get();
    if (isInverted) {
      body->AddForce(move * speed * -1.f);
    } else if (isFreeze) {
      StopBody();
      if (extra) extra->SetEnabled(false);
      body->SetUseGravity(false);
    } else {
      if (extra) extra->SetEnabled(true);
      body->SetUseGravity(true);
      body->AddForce(move * speed);
    }
  }
  DownForceAndJump(*body);
  Dodge(*body, camForward * inputY);
}

void AIController::ClaimBallByMagnet(BallID& ball) {
  PlayerID* owner = ball.currentOwner.get();
  PlayerID* self = playerID.get();
  if (!owner || !self || owner->playerName == self->playerName) return;
  auto* ballView = ball.GetComponent<net::NetworkView>();
  auto* ownView = GetComponent<net::NetworkView>();
  if (ballView && ownView) SendCall(*ballView, vocab::call::ChangeBallOwner, ownView->viewID());
}

namespace {
// The look of bot `index` of the room's list; -1 when there is no such bot.
int RecordLook(int index) {
  const auto bots = RoomAIList::aiList();
  if (index < 0 || index >= static_cast<int>(bots.size())) return -1;
  return bots[static_cast<size_t>(index)].characterIndex;
}
}  // namespace

wire::Array AIModification::SpawnData(int index) { return wire::Array{wire::Value(int32_t(index))}; }

void AIModification::Awake() {
  for (auto& skin : playerSkins) {
    if (GameObject* s = skin.get()) s->SetActive(false);
  }
  const auto* view = GetComponent<net::NetworkView>();
  const wire::Array* data = view ? &view->instantiationData() : nullptr;
  const int32_t* index = data && !data->empty() ? (*data)[0].get<int32_t>() : nullptr;
  if (index) ApplySkin(RecordLook(*index));
}

void AIModification::Init(int index) {
  const int look = RecordLook(index);
  if (look < 0) return;
  skinIndex = look;
  if (auto* view = GetComponent<net::NetworkView>()) SendCall(*view, vocab::call::ApplySkin, int32_t(skinIndex));
}

void AIModification::ApplySkin(int i) {
  if (i < 0 || i >= static_cast<int>(playerSkins.size())) return;
  skinIndex = i;
  for (size_t s = 0; s < playerSkins.size(); ++s) {
    if (GameObject* skin = playerSkins[s].get()) skin->SetActive(static_cast<int>(s) == i);
  }
}

void FaceMotion::LateUpdate() {
  GameObject* look = body.get();
  if (!look) return;
  Vec3 dir{0.f};
  if (BallID* ball = CurrentBall()) {
    dir = ball->transform().position() - transform().position();
  } else if (Rigidbody* b = rigidbody.get()) {
    dir = b->velocity();
  }
  dir.y = 0.f;
  if (Magnitude(dir) < kMinDistance) return;
  look->transform().SetRotation(LookRotation(Normalized(dir), vec3::up));
}
}  // namespace zv::game
