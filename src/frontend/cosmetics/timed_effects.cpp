/*
 * Runs small effects on timers. ImageLoop repeats a tick while enabled, whereas the other two
 * start a routine in Start that waits, acts once and ends.
 */
#include "frontend/cosmetics/timed_effects.h"

#include "platform/core/app.h"
#include "platform/render/particle_system.h"
#include "platform/ui/image.h"

namespace zv::game {

namespace {
// How long the objects a delayed start switched on keep the starter around.
constexpr double kStartDelayedLinger = 5.0;
}  // namespace

void ImageLoop::OnEnable() { InvokeRepeating("Next", 0.0, delay, [this] { Next(); }); }

// The index is left alone, so the loop resumes with the next sprite when enabled again.
void ImageLoop::OnDisable() { CancelInvoke("Next"); }

void ImageLoop::Next() {
  if (sprites.empty()) return;
  // The index is a public field and the list can change, so it is checked before use.
  if (i < 0 || i >= static_cast<int>(sprites.size())) i = 0;
  if (ui::Image* img = image.get()) img->sprite = sprites[static_cast<size_t>(i)];
  i = (i + 1) % static_cast<int>(sprites.size());
}

void StartDelayed::Start() { StartRoutine(Run()); }

Routine StartDelayed::Run() {
  co_await Wait(startDelay);
  for (auto& o : gameObjects) {
    if (GameObject* g = o.get()) g->SetActive(true);
  }
  co_await Wait(kStartDelayedLinger);
  scene().Destroy(&gameObject());
}

void StopDelay::Start() { StartRoutine(Run()); }

Routine StopDelay::Run() {
  co_await Wait(stopDelay);
  if (auto* ps = GetComponent<ParticleSystem>()) ps->Stop();
}

}  // namespace zv::game
