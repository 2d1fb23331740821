#pragma once
#include "platform/core/component.h"

namespace zv {

enum class PostEffectKind { Grayscale };

// A full-screen effect on a camera's picture; on while the component is enabled on an
// active object.
class PostEffect : public Component {
 public:
  PostEffectKind kind = PostEffectKind::Grayscale;
  float intensity = 1.f;  // 0 leaves the picture as it is, 1 is the full effect
  bool isOn() const { return isActiveAndEnabled() && intensity > 0.f; }
};

}  // namespace zv
