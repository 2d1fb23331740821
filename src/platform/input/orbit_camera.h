#pragma once
// The camera rig that orbits the followed character: yaw about the vertical, tilt
// above the horizon, a distance behind the target, camera drags to turn it. A second
// target (the ball) is kept in frame: when it strays further than a dead zone from the
// view's centre line, the yaw leans towards it, unless the player turned the
// camera a moment ago.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

namespace zv {

class OrbitCamera : public Component {
 public:
  // Starting values that frame a 1.8 m character and the ball ahead of it.
  static constexpr float kDefaultDistance = 9.f;
  static constexpr float kDefaultHeight = 1.5f;
  static constexpr float kDefaultTilt = 20.f;
  static constexpr float kMinTilt = -10.f;
  static constexpr float kMaxTilt = 70.f;
  // Degrees of turn per pixel of drag on a 1080-pixel-high window.
  static constexpr float kLookDegreesPerPixel = 0.25f;
  // How fast the rig catches up with a moving target (1/s); 0 snaps.
  static constexpr float kFollowSharpness = 12.f;
  // The second target may wander this many degrees either side of the centre line before
  // the rig turns: a ball near the middle of the screen leaves the player's aim alone.
  static constexpr float kLeanDeadZone = 22.f;
  // How hard the rig turns towards a strayed target (1/s), and at most how fast (deg/s):
  // a ball behind the player comes into view in well under a second, without a snap.
  static constexpr float kLeanSharpness = 5.f;
  static constexpr float kLeanMaxRate = 270.f;
  // Nearer than this (metres, on the ground) the bearing of the target swings with every
  // step, so the rig stops leaning: a ball at the feet is in frame anyway.
  static constexpr float kLeanMinDistance = 3.f;
  // A look drag or SetAngles holds the lean off this long (s): a player can look away on
  // purpose, and a placed view shows where it points before it turns.
  static constexpr float kLeanHoldAfterLook = 1.5f;

  Ref<GameObject> target;
  float yaw = 0.f;
  float tilt = kDefaultTilt;
  float distance = kDefaultDistance;
  float height = kDefaultHeight;
  float minTilt = kMinTilt;
  float maxTilt = kMaxTilt;
  float lookSpeed = kLookDegreesPerPixel;
  float followSharpness = kFollowSharpness;
  bool invertLook = false;  // the inverted touch look: drags turn the other way
  bool readLookInput = true;
  Ref<GameObject> secondTarget;
  float leanDeadZone = kLeanDeadZone;
  float leanSharpness = kLeanSharpness;
  float leanMaxRate = kLeanMaxRate;
  float leanMinDistance = kLeanMinDistance;
  float leanHoldAfterLook = kLeanHoldAfterLook;

  void SetTarget(GameObject* t) { target.Reset(t); }
  void SetSecondTarget(GameObject* t) { secondTarget.Reset(t); }
  void ClearSecondTarget() { secondTarget.Reset(nullptr); }
  void SetAngles(float newYaw, float newTilt);
  // Turns by a drag of `pixels` (y down), honouring invertLook.
  void Look(Vec2 pixels);
  // Places the camera at once (after a teleport or a reset).
  void Snap();
  Vec3 DesiredPosition() const;

 protected:
  void LateUpdate() override;

 private:
  void Place(float dt);
  // Turns the yaw towards the second target by this frame's share.
  void Lean(float dt);
  Vec3 focus_{0.f};
  float sinceLook_ = kLeanHoldAfterLook;
  bool placed_ = false;
};

}  // namespace zv
