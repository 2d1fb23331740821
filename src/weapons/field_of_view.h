#pragma once
// What a character can see: five times a second, the characters and balls inside a cone
// in front of it that no obstacle hides. The local player's own scan also shows the
// marks over what it sees.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/physics/physics_types.h"

namespace zv::net {
class NetworkView;
}

namespace zv::game {

class FieldOfView : public Component {
 public:
  static constexpr double kScanInterval = 0.2;
  bool isPlayer = false;
  Ref<net::NetworkView> ownerView;
  Ref<GameObject> self;
  // The cone of the weapon descriptions: 90 degrees, 25 m.
  float viewRadius = 25.f;
  float viewAngle = 90.f;
  uint32_t targetMask = kAllLayers;
  uint32_t obstacleMask = 0;
  bool isBallInRange = false;
  std::vector<Ref<GameObject>> visibleTargets;
  bool isSingleTarget = false;
  Ref<GameObject> singleTarget;
  // The node whose forward is the cone's axis; the field of view's own when empty.
  Ref<GameObject> aim;

  void FindVisibleTargets();
  // Whether this point is inside the cone and not hidden (for tests and the bots).
  bool Sees(const Vec3& point, float distance) const;

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  Routine FindTargetsWithDelay();
  void ShowMarks();
  Vec3 Forward() const;
};

// A mark over a target that turns to face the camera.
class CustomTarget : public Component {
 protected:
  void LateUpdate() override;
};

// Turns the node to look along the main camera's flat forward on the local player's copy,
// so the human aims where the camera looks.
class AimWithCamera : public Component {
 protected:
  void LateUpdate() override;
};

}  // namespace zv::game
