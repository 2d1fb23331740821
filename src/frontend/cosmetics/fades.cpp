/*
 * Moves a material value or an outline width a little on each repeating tick and cancels the tick
 * at the end value. Timed counts up to 1 and destroys its object; TimedRespawn counts from 1 to 0
 * and back, with FadeOut handing over to FadeIn. The outline control watches the camera in Update
 * and restarts its fade when the camera crosses the near limit.
 */
#include "frontend/cosmetics/fades.h"

#include <algorithm>
#include <cmath>

#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/outline.h"

namespace zv::game {

void Timed::Start() {
  m_fTime = 0.f;
  // The colour is taken once here; a later change to m_Mat's colour is not followed.
  if (m_Mats[1] && m_Mat) m_Mats[1]->SetColor("_Color", m_Mat->GetColor("_Color"));
  InvokeRepeating("Tick", 0.0, kFadeTick, [this] { Tick(); });
}

void Timed::Tick() {
  if (isDone) return;
  // With a speed of 0.1 and a 0.016 s frame, a tick adds 0.0016 towards the end value of 1.
  m_fTime += app().time().deltaTime() * destructionSpeed;
  for (const MaterialPtr& m : m_Mats) {
    if (m) m->SetFloat("_Amount", m_fTime);
  }
  if (m_fTime < 1.f) return;
  m_fTime = 0.f;
  isDone = true;
  CancelInvoke("Tick");
  scene().Destroy(&gameObject());
}

void TimedRespawn::Enable() {
  m_fTime = 1.f;
  isDone = false;
  if (MeshRenderer* r = mainBody.get()) r->SetEnabled(false);
  if (MeshRenderer* r = myBody.get()) r->SetEnabled(true);
  Write();
  // Cancelling without a name drops a running FadeOut or FadeIn, so a call in mid-fade starts over
  // and two fades never pull against each other.
  CancelInvoke();
  InvokeRepeating("FadeOut", 0.0, kFadeTick, [this] { FadeOut(); });
}

void TimedRespawn::Write() {
  if (m_Mat) m_Mat->SetFloat("_cutoff", m_fTime);
}

void TimedRespawn::FadeOut() {
  m_fTime -= app().time().deltaTime() * destructionSpeed;
  if (m_fTime > 0.f) {
    Write();
    return;
  }
  m_fTime = 0.f;
  // Stays true until FadeIn has brought the body back.
  isDone = true;
  Write();
  CancelInvoke("FadeOut");
  InvokeRepeating("FadeIn", kFadeTick, kFadeTick, [this] { FadeIn(); });
}

void TimedRespawn::FadeIn() {
  m_fTime += app().time().deltaTime() * destructionSpeed;
  if (m_fTime < 1.f) {
    Write();
    return;
  }
  m_fTime = 1.f;
  isDone = false;
  Write();
  if (MeshRenderer* r = mainBody.get()) r->SetEnabled(true);
  if (MeshRenderer* r = myBody.get()) r->SetEnabled(false);
  CancelInvoke("FadeIn");
}

void LensFlareBrightnessControl::Awake() {
  if (!outline) outline.Reset(GetComponent<Outline>());
}

void LensFlareBrightnessControl::Update() {
  const Camera* cam = MainCamera(scene());
  if (!cam) return;
  const float distance = glm::length(cam->transform().position() - transform().position());
  const bool near = std::sqrt(distance) <= kNearRoot;
  // Acts on a crossing alone; otherwise the fade would be cancelled and restarted each frame.
  if (near == inDistance) return;
  inDistance = near;
  CancelInvoke("Fade");
  InvokeRepeating("Fade", 0.0, kFadeTick, [this] { Fade(); });
}

void LensFlareBrightnessControl::Fade() {
  Outline* o = outline.get();
  if (!o) return;
  const float goal = inDistance ? 0.f : kFarWidth;
  // The floor on fadeDuration avoids dividing by zero. At a duration of 1 and a 0.02 s frame, the
  // step is 0.03.
  const float step = kFarWidth / std::max(fadeDuration, 1e-3f) * app().time().deltaTime();
  // Clamping lands the width exactly on the goal, which the equality test below needs to end the
  // tick.
  o->width = goal > o->width ? std::min(o->width + step, goal) : std::max(o->width - step, goal);
  if (o->width == goal) CancelInvoke("Fade");
}

}  // namespace zv::game
