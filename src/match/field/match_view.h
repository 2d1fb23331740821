#pragma once
// The match in progress as the pieces on the field see it: the ball in play, the local
// character and the camera rig. The match controller implements it; characters, weapons
// and the ball reach the match through it, so they sit below the controller.
#include <optional>

#include "common/team.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace zv {
class OrbitCamera;
}

namespace zv::game {

class BallID;
class PlayerID;

class MatchView : public Component {
 public:
  // The scene's match, or null outside a match scene.
  static MatchView* Instance();

  // The current ball; null between a goal and the next ball.
  virtual BallID* ballInPlay() const = 0;
  // Each new ball announces itself here on every client.
  virtual void RegisterBall(BallID& ball) = 0;
  // The local player's character, or null before it is spawned.
  virtual GameObject* localPlayer() const = 0;
  virtual OrbitCamera* orbitCamera() const = 0;
  // The camera angles (x yaw, y tilt) the local player's team starts a round with.
  virtual Vec2 localLookAngles() const = 0;
  // The local player's weapon button panel, or null.
  virtual GameObject* weaponPanel() const = 0;
  // Where the goalpost that team `t` defends stands.
  virtual Vec3 GetGoalPost(Team t) const = 0;
  // Whether the character's controller is power-charged; empty when it has none.
  virtual std::optional<bool> Powercharged(const PlayerID& character) const = 0;
};

}  // namespace zv::game
