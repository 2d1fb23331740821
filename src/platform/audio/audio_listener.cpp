/*
 * Places the ears on a straight line between the listener's own object and the followed one, so a
 * weight of 0.5 lands halfway.
 */
#include "platform/audio/audio_listener.h"

#include "platform/core/transform.h"

namespace zv {

Vec3 AudioListener::EarPosition() const {
  Vec3 own = transform().position();
  if (const GameObject* f = follow.get()) return own + (f->transform().position() - own) * followWeight;
  return own;
}

}  // namespace zv
