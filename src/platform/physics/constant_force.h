#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace zv {

// Pushes the Rigidbody of its object by the same amounts every fixed step while enabled.
class ConstantForce final : public Component {
 public:
  Vec3 force{0.f};          // world axes
  Vec3 relativeForce{0.f};  // the body's own axes
  Vec3 torque{0.f};
  Vec3 relativeTorque{0.f};

 protected:
  void FixedUpdate() override;
};

}  // namespace zv
