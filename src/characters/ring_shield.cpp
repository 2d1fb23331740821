/*
 * Starts and stops the orbs and the circle together; Play sets the delay, and Enable schedules the
 * Disable that ends the show.
 */
#include "characters/ring_shield.h"

#include "platform/core/app.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"

namespace zv::game {

void RingShield::Enable() {
  for (auto& orb : orbs) {
    if (ParticleSystem* p = orb.get()) p->Play();
  }
  if (LineRenderer* line = circleLine.get()) line->gameObject().SetActive(true);
  // A repeated Enable drops the pending stop, so the ring lasts stopDelay from the latest call.
  CancelInvoke("Disable");
  Invoke("Disable", stopDelay, [this] { Disable(); });
}

void RingShield::Disable() {
  for (auto& orb : orbs) {
    if (ParticleSystem* p = orb.get()) p->Stop(true);
  }
  if (LineRenderer* line = circleLine.get()) line->gameObject().SetActive(false);
}

void RingShield::Play(float duration) {
  stopDelay = duration;
  Enable();
}

}  // namespace zv::game
