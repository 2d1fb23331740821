#pragma once
// The camera rig that orbits the followed character: yaw about the vertical, tilt
// above the horizon, a distance behind the target, camera drags to turn it.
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

  void SetTarget(GameObject* t) { target.Reset(t); }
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
  Vec3 focus_{0.f};
  bool placed_ = false;
};

}  // namespace zv
