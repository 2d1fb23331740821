#pragma once
// Where the app's ears are. On the camera it hears from the camera; given an object to
// follow it hears from that object (or part of the way towards it) while still facing
// the camera's way, so a third-person view hears its own character up close and keeps
// left and right as seen on screen.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {

class AudioListener : public Component {
 public:
  Ref<GameObject> follow;
  // 0 at this object, 1 at the followed one.
  float followWeight = 1.f;

  Vec3 EarPosition() const;
};

}  // namespace zv
