#include "characters/ring_shield.h"

#include "platform/core/app.h"

namespace zv::game {

void RingShield::Play(float duration) {
  remaining = duration;
  for (Transform* child : transform().children()) child->gameObject().SetActive(true);
}

void RingShield::Update() {
  if (remaining <= 0.f) return;
  remaining -= app().time().deltaTime();
  if (remaining <= 0.f) {
    for (Transform* child : transform().children()) child->gameObject().SetActive(false);
  }
}

}  // namespace zv::game
