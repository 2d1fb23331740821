#pragma once
// Drives a bot's character on the master client: chase the ball, push it when lined up
// with the goal it attacks, now and then break away, and get unstuck. Same body and
// ability bodies as a human's character.
#include <vector>

#include "characters/character_motor.h"
#include "platform/net/wire/value.h"

namespace zv::game {

class PlayerID;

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

  Ref<PlayerID> playerID;
  float timer = 0.f;
  float closeToTargetTimer = 0.f;
  float stuckTimer = 0.f;
  bool isBallTarget = false;

  // One step of the steering rules: sets `move`, the timers and the dodge request from
  // the bot's speed, where it stands and faces, the ball and the goalpost it attacks.
  void Steer(float dt, float bodySpeed, const Vec3& position, const Vec3& facing, const Vec3& ball,
             const Vec3& goalpost);

 protected:
  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void ClaimBallByMagnet(BallID& ball) override;

 private:
  Vec3 Facing() const;
};

// The bot's skin, from its place in the room's bot list.
class AIModification : public Component {
 public:
  std::vector<Ref<GameObject>> playerSkins;
  int skinIndex = 0;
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
