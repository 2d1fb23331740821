#pragma once
// Drives a bot's character on the master client: chase the ball, push it when lined up
// with the goal it attacks, now and then break away, and get unstuck. A chaser comes at
// the ball from behind; of a team's chasing bots the one soonest behind the ball takes
// it and the others back it up. Same body and ability bodies as a human's character.
#include <vector>

#include "characters/character_motor.h"
#include "platform/net/wire/value.h"

namespace zv::game {

class PlayerID;

// What one steering step sees of the bot and the pitch.
struct SteerInput {
  float dt = 0.f;
  float bodySpeed = 0.f;
  Vec3 position{0.f};
  Vec3 facing{0.f};  // the visible body's forward, flat
  Vec3 ball{0.f};
  Vec3 ballVelocity{0.f};
  Vec3 goalpost{0.f};  // the one it attacks
  Vec3 ownGoal{0.f};   // the one it defends
  // A teammate bot is nearer the ball's line-up point: this one backs it up.
  bool teammateLeads = false;
};

class AIController : public CharacterMotor {
 public:
  static constexpr float kStuckSpeed = 2.f;
  static constexpr float kStuckSeconds = 5.f;
  static constexpr float kSwitchSeconds = 10.f;
  static constexpr float kNearBall = 15.f;
  static constexpr float kFarBall = 30.f;
  static constexpr float kLinedUp = 0.9f;
  static constexpr float kNearBallSeconds = 5.f;
  static constexpr float kFarBallSeconds = 1.f;
  static constexpr float kRoamY = 0.775f;

  // Ball contact shoots the ball along the line from the toucher's centre through the
  // ball's, so a chaser first gets onto the far side of the ball from the goal.
  static constexpr float kLineUpDistance = 4.f;  // far enough behind to turn in before the touch
  static constexpr float kPassWide = 4.f;        // radius it rounds the ball at: ball, body and a stride
  static constexpr float kOrbitStep = 1.f;       // radians per aim point going round: chords stay 3.5 m out
  static constexpr float kClearance = 2.5f;      // a straight run passes the ball's centre no nearer
  static constexpr float kConeSlope = 0.5f;      // within about 27 degrees of the line it runs in
  static constexpr float kFollowThrough = 0.5f;  // aims half way along the line, so a side offset closes first
  static constexpr float kArrived = 1.5f;        // nearer than this a target point is reached
  static constexpr float kRunSpeed = 10.f;       // a character's top speed, to lead a rolling ball
  static constexpr float kMaxLead = 1.f;         // a ball further ahead than a second bounces unpredictably
  static constexpr float kWallMargin = 0.6f;     // a body's radius: a target by a wall it can stand on
  static constexpr float kWallTurn = 2.f;        // roaming turns off a wall this near, before pressing into it
  static constexpr float kGuardDistance = 20.f;  // a backer waits this far from the ball towards its goal

  Ref<PlayerID> playerID;
  float timer = 0.f;
  float closeToTargetTimer = 0.f;
  float stuckTimer = 0.f;
  bool isBallTarget = false;

  // One step of the steering rules: sets `move`, the timers and the dodge request.
  void Steer(const SteerInput& in);

  // Where a chasing bot runs: round the ball when it stands on the goal's side, to the
  // line-up point behind the ball, then in along the line from the ball to the goal.
  static Vec3 ChaseTarget(const Vec3& position, const Vec3& ball, const Vec3& goalpost);
  // The ball where a bot at `position` would meet it, inside the pitch.
  static Vec3 Lead(const Vec3& position, const Vec3& ball, const Vec3& ballVelocity);
  // How far the bot is from getting behind the ball: a team's cheapest bot chases.
  static float ChaseCost(const Vec3& position, const Vec3& ball, const Vec3& goalpost);
  // Where a backer waits: between the ball and the goal it defends.
  static Vec3 GuardPoint(const Vec3& ball, const Vec3& ownGoal);
  // Whether another bot of the team, chasing too, is cheaper to get behind the ball.
  bool TeammateLeads(const Vec3& ball, const Vec3& goalpost) const;

 protected:
  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void ClaimBallByMagnet(BallID& ball) override;

 private:
  Vec3 Facing() const;
  // The match's bots, looked up when this one is switched on (at every "GO") rather
  // than searched for every step.
  std::vector<Ref<AIController>> bots_;
};

// The bot's skin, from its place in the room's bot list.
class AIModification : public Component {
 public:
  std::vector<Ref<GameObject>> playerSkins;
  int skinIndex = 0;
  int aiIndex = -1;  // its place in the room's bot list, from its spawn
  // On the controlling client: the skin of bot `index` of the room's list, for everyone.
  void Init(int index);
  // Shows skin `i` alone.
  void ApplySkin(int i);
  // The bot's place in the room's list, carried by its spawn, so that every copy takes
  // the look of the bot's record when it appears, whatever calls it heard.
  static wire::Array SpawnData(int index);

 protected:
  void Awake() override;
};

// Turns the bot's visible body to watch the ball (without one, where it runs), on every
// copy. The steering reads this facing, so "lined up" means: behind the ball, goal ahead.
class FaceMotion : public Component {
 public:
  static constexpr float kMinDistance = 0.5f;  // closer than this the heading is noise
  Ref<Rigidbody> rigidbody;
  Ref<GameObject> body;

 protected:
  void LateUpdate() override;
};

}  // namespace zv::game
