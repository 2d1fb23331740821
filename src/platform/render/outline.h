#pragma once
#include "platform/core/component.h"
#include "platform/render/color.h"

namespace zv {

// A line drawn round the object's meshes, `width` pixels wide at 1080 lines; none at 0.
class Outline : public Component {
 public:
  float width = 1.5f;
  Color color = Color::White();
  bool visible() const { return isActiveAndEnabled() && width > 0.f; }
};

}  // namespace zv
