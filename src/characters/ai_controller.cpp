#include "characters/ai_controller.h"

#include <algorithm>
#include <cmath>

#include "characters/skins.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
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
Vec3 Flat(const Vec3& v) { return {v.x, 0.f, v.z}; }
Vec3 InsidePitch(Vec3 p, float margin) {
  p.x = Clamp(p.x, -(layout::kHalfWidth - margin), layout::kHalfWidth - margin);
  p.z = Clamp(p.z, -(layout::kHalfLength - margin), layout::kHalfLength - margin);
  return p;
}
float DistanceToSegment(const Vec3& point, const Vec3& a, const Vec3& b) {
  const Vec3 ab = b - a;
  const float len2 = Dot(ab, ab);
  // Clamping measures a point past either end to that end. From (0,0,0) to (10,0,0), the point
  // (12,0,0) gives t = 1.2, clamped to 1, and a distance of 2.
  const float t = len2 > 0.f ? Clamp01(Dot(point - a, ab) / len2) : 0.f;
  return Distance(point, a + ab * t);
}
constexpr float kPi = 3.14159265f;
Vec3 Toward(const Vec3& from, const Vec3& to) { return Normalized(Flat(to - from)); }
// A roaming bot that reaches a wall turns off it instead of pressing into it.
Vec3 OffWalls(const Vec3& position, Vec3 move) {
  const float x = layout::kHalfWidth - AIController::kWallTurn;
  const float z = layout::kHalfLength - AIController::kWallTurn;
  // Only an outward component is flipped; a bot near the wall but already heading back in would
  // otherwise be turned into it again.
  if ((position.x > x && move.x > 0.f) || (position.x < -x && move.x < 0.f)) move.x = -move.x;
  if ((position.z > z && move.z > 0.f) || (position.z < -z && move.z < 0.f)) move.z = -move.z;
  return move;
}
}  // namespace

void AIController::Awake() {
  CharacterMotor::Awake();
  if (!playerID) playerID.Reset(GetComponent<PlayerID>());
}

// Splits the bot's offset from the ball into behind (positive on the side away from the goal) and
// lateral. With the ball at the origin, the goal towards +z and the bot at (1,0,-6), behind is 6
// and lateral 1, under the cone limit of 3, so it aims at (0,0,-3).
Vec3 AIController::ChaseTarget(const Vec3& position, const Vec3& ball, const Vec3& goalpost) {
  const Vec3 b = Flat(ball), p = Flat(position);
  const Vec3 toGoal = Normalized(Flat(goalpost) - b);
  const Vec3 side{toGoal.z, 0.f, -toGoal.x};
  const float behind = -Dot(p - b, toGoal);
  const float lateral = Dot(p - b, side);
  const Vec3 lineUp = b - toGoal * kLineUpDistance;
  Vec3 target;
  if (behind > 0.f && std::abs(lateral) < behind * kConeSlope) {
    target = b - toGoal * (behind * kFollowThrough);
  } else if (DistanceToSegment(b, p, lineUp) > kClearance) {
    target = lineUp;
  } else {
    // Round the ball a step at a time on the side it stands, so it never runs into it.
    float s = lateral >= 0.f ? 1.f : -1.f;
    // A bot straight in front has around = pi, so next is about 2.14 and the aim point lies about
    // 3.4 to the side and 2.2 towards the goal.
    float around = std::atan2(std::abs(lateral), behind);  // 0 behind the ball, pi in front
    if (InsidePitch(b + side * (s * kPassWide), kWallMargin) != b + side * (s * kPassWide)) {
      s = -s;  // no room between the ball and the wall: the other way round
      // Starting from pi puts the aim point on the goal side, across from the bot; once it has
      // crossed over, the sign of lateral picks the roomy side by itself.
      around = kPi;
    }
    const float next = std::max(around - kOrbitStep, 0.f);
    target = b + (side * (s * std::sin(next)) - toGoal * std::cos(next)) * kPassWide;
  }
  target = InsidePitch(target, kWallMargin);
  // Reached, or as near as the walls allow: take the ball as it lies.
  if (Distance(target, p) < kArrived) target = b;
  target.y = position.y;
  return target;
}

// Takes the time from the present distance, not from a true intercept. A ball 5 away rolling at 8
// gives t = 0.5 and a point 4 ahead; from 30 away t is capped at 1, so 8 ahead.
Vec3 AIController::Lead(const Vec3& position, const Vec3& ball, const Vec3& ballVelocity) {
  const float t = std::min(Distance(Flat(position), Flat(ball)) / kRunSpeed, kMaxLead);
  return InsidePitch(ball + Flat(ballVelocity) * t, layout::kBallRadius);
}

// Measured to the line-up point, so being close to the ball is not enough: 3 in front of it costs
// 7, while 6 behind it costs 2.
float AIController::ChaseCost(const Vec3& position, const Vec3& ball, const Vec3& goalpost) {
  const Vec3 toGoal = Normalized(Flat(goalpost - ball));
  return Distance(Flat(position), Flat(ball) - toGoal * kLineUpDistance);
}

Vec3 AIController::GuardPoint(const Vec3& ball, const Vec3& ownGoal) {
  const Vec3 b = Flat(ball), g = Flat(ownGoal);
  return InsidePitch(b + Normalized(g - b) * std::min(kGuardDistance, Distance(b, g) * 0.5f), kWallMargin);
}

void AIController::Steer(const SteerInput& in) {
  // A request lasts one step. Inside a dodge window it is raised again step after step, but Dodge
  // starts only once until a step without it comes along.
  inputW = 0.f;
  const Vec3 guard = GuardPoint(in.ball, in.ownGoal);
  // A backer standing at its post is waiting, not stuck.
  const bool waiting =
      isBallTarget && in.teammateLeads && Distance(guard, Flat(in.position)) < kArrived;
  if (in.bodySpeed < kStuckSpeed && !waiting) {
    stuckTimer += in.dt;
    if (stuckTimer >= kStuckSeconds) {
      stuckTimer = 0.f;
      // A full timer with isBallTarget true makes the switch below flip to roaming and draw a
      // fresh direction, which takes a stuck bot away from where it stands.
      timer = kSwitchSeconds;
      isBallTarget = true;
    }
  } else {
    stuckTimer = 0.f;
  }
  const Vec3 ball = Lead(in.position, in.ball, in.ballVelocity);
  const float a1 = Round3(Dot(Normalized(in.goalpost - in.position), in.facing));
  const float a2 = Round3(Dot(Normalized(in.goalpost - in.ball), in.facing));
  // Both directions must lie within about 26 degrees of the facing. This applies in either mode
  // and ignores teammateLeads; the full timer makes the first step out of line switch mode at
  // once.
  if (a2 > kLinedUp && a1 > kLinedUp) {
    move = Toward(in.position, ChaseTarget(in.position, ball, in.goalpost));
    timer = kSwitchSeconds;
    return;
  }
  timer += in.dt;
  if (timer >= kSwitchSeconds) {
    timer = 0.f;
    const bool wasChasing = isBallTarget;
    isBallTarget = !isBallTarget;
    if (wasChasing) {
      GameRandom& rnd = GameRandom::Current();
      const float x = rnd.Range(-50.f, 50.f);
      const float z = rnd.Range(-100.f, 100.f);
      move = Normalized(in.position - Vec3(x, kRoamY, z));
    }
  }
  const float toBall = Distance(in.ball, in.position);
  if (isBallTarget) {
    if (waiting) {
      move = vec3::zero;
    } else {
      move = Toward(in.position, in.teammateLeads ? guard : ChaseTarget(in.position, ball, in.goalpost));
    }
    if (toBall < kNearBall) {
      closeToTargetTimer += in.dt;
      if (InDodgeWindow(closeToTargetTimer)) inputW = 1.f;
      // Clearing isBallTarget with a full timer lets the next switch turn the chase back on and
      // start a new ten seconds.
      if (closeToTargetTimer >= kNearBallSeconds) {
        timer = kSwitchSeconds;
        closeToTargetTimer = 0.f;
        isBallTarget = false;
      }
    }
  } else {
    move = OffWalls(in.position, move);
    // Far from the ball, roaming ends early: the full timer makes the next switch flip to chasing.
    // The timer is shared with the near-ball branch, so time counted there carries over.
    if (toBall >= kFarBall) {
      closeToTargetTimer += in.dt;
      if (closeToTargetTimer >= kFarBallSeconds) {
        timer = kSwitchSeconds;
        closeToTargetTimer = 0.f;
        isBallTarget = false;
      }
    }
  }
}

void AIController::Update() {
  CharacterMotor::Update();
  // Written every frame, so the kinematic start given by the template ends with the first Update
  // after enabling, unless isFreeze is set.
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
    SteerInput in;
    in.dt = dt;
    in.bodySpeed = Magnitude(body->velocity());
    in.position = transform().position();
    in.facing = Facing();
    in.ball = ball->transform().position();
    if (Rigidbody* b = ball->rigidbody.get()) in.ballVelocity = b->velocity();
    in.goalpost = match->GetGoalPost(OtherTeam(id->team));
    in.ownGoal = match->GetGoalPost(id->team);
    in.teammateLeads = TeammateLeads(in.ball, in.goalpost);
    Steer(in);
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
  // Along the run, so the dodge carries the bot on towards the ball; standing, ahead.
  const Vec3 run = Magnitude(move) > 1e-4f ? Normalized(move) : camForward;
  Dodge(*body, run * inputY);
}

void AIController::OnEnable() {
  bots_.clear();
  for (AIController* bot : scene().FindObjectsOfType<AIController>()) bots_.emplace_back(bot);
}

bool AIController::TeammateLeads(const Vec3& ball, const Vec3& goalpost) const {
  const PlayerID* self = playerID.get();
  if (!self) return false;
  const float mine = ChaseCost(transform().position(), ball, goalpost);
  for (const Ref<AIController>& ref : bots_) {
    AIController* other = ref.get();
    const PlayerID* id = other ? other->playerID.get() : nullptr;
    if (!other || other == this || !other->enabled() || !other->isBallTarget || !id || id->team != self->team) continue;
    const float theirs = ChaseCost(other->transform().position(), ball, goalpost);
    // Bots compare costs separately, so a tie needs a rule they agree on: the smaller name leads,
    // and two equal bots do not both run in.
    if (theirs < mine || (theirs == mine && id->playerName < self->playerName)) return true;
  }
  return false;
}

void AIController::ClaimBallByMagnet(BallID& ball) {
  PlayerID* owner = ball.currentOwner.get();
  PlayerID* self = playerID.get();
  // MagnetStep calls this again every 0.02 seconds in reach; comparing names stops the calls once
  // the ball belongs to this bot.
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
  if (!index) return;
  aiIndex = *index;
  ApplySkin(RecordLook(*index));
}

void AIModification::Init(int index) {
  aiIndex = index;
  const int look = RecordLook(index);
  if (look < 0) return;
  skinIndex = look;
  if (auto* view = GetComponent<net::NetworkView>()) SendCall(*view, vocab::call::ApplySkin, int32_t(skinIndex));
}

void AIModification::ApplySkin(int i) {
  if (ShowSkin(playerSkins, i)) skinIndex = i;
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
  // The limit is a distance with a ball and a speed without one. Below it the last rotation stays,
  // as when the ball is straight overhead.
  if (Magnitude(dir) < kMinDistance) return;
  look->transform().SetRotation(LookRotation(Normalized(dir), vec3::up));
}
}  // namespace zv::game
