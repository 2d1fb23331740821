/*
 * Turns a character under a dragging pointer and plays a random animation with its voice line on a
 * tap. A press starts the hold timer that Update advances, and the release decides by its length
 * whether it was a tap. While nothing is dragged, Update eases the character back to the rotation
 * saved by Awake.
 */
#include "frontend/cosmetics/character_fun.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/render/animation.h"
#include "platform/store/preferences_store.h"

namespace zv::game {

namespace {
// The roster's choice, as the roster screen stores it.
constexpr const char* kSelectedCharacterKey = "SelectedCharacterIndex";
}  // namespace

// Falls back to this object's own transform when no character is set.
Transform& CharacterFun::Turned() const {
  GameObject* c = character.get();
  return c ? c->transform() : transform();
}

void CharacterFun::Awake() {
  defaultRot = Turned().rotation();
  canAnimate = true;
}

void CharacterFun::OnPointerDown(const ui::PointerEventData&) { isMouseEnter = true; }

void CharacterFun::OnDrag(const ui::PointerEventData& e) {
  isMouseDrag = true;
  Transform& t = Turned();
  // the canvas counts y downwards; an upward drag is positive motion
  t.Rotate({0.f, -(e.delta.x * rotSpeed * kDegreesPerUnit), 0.f});
  t.Rotate({-(-e.delta.y * rotSpeed * kDegreesPerUnit), 0.f, 0.f});
}

void CharacterFun::Update() {
  if (!isMouseDrag) {
    Transform& t = Turned();
    // The clamp stops a long frame from overshooting the rest pose. With a damping of 5, a 0.02 s
    // frame covers a tenth of the remaining turn.
    const float k = std::clamp(app().time().smoothDeltaTime() * rotationDamping, 0.f, 1.f);
    t.SetRotation(Slerp(t.rotation(), defaultRot, k));
  }
  timer = isMouseEnter ? timer + app().time().deltaTime() : 0.f;
}

void CharacterFun::OnPointerUp(const ui::PointerEventData&) {
  isMouseDrag = false;
  if (canAnimate && timer >= kTapMin && timer <= kTapMax) PlayFun();
  isMouseEnter = false;
  timer = 0.f;
}

void CharacterFun::PlayFun() {
  // Stops the old voice first, so it falls silent even when one of the checks below returns early.
  if (AudioSource* a = funAudio.get()) a->Stop();
  const int selected = app().Service<PreferencesStore>().GetInt(kSelectedCharacterKey, 0);
  // The stored index may not fit this list, so it is checked before use.
  if (selected < 0 || selected >= static_cast<int>(charAnims.size())) return;
  CharAnims& c = charAnims[static_cast<size_t>(selected)];
  Animation* anim = c.animation.get();
  if (!anim) return;
  anim->Stop();
  // One draw picks both the animation and the voice, so the two belong together.
  const size_t a = static_cast<size_t>(app().Service<Random>().Range(0, 2));
  if (AnimationState* s = anim->State(c.animationClips[a])) {
    // Rewinds the state so that a repeated pick plays from its start.
    s->time = 0.f;
    s->speed = 1.f;
    anim->Play(c.animationClips[a]);
    funAnim.Reset(anim);
  }
  if (AudioSource* audio = funAudio.get(); audio && c.voiceClips[a]) {
    audio->clip = c.voiceClips[a];
    audio->Play();
  }
}

}  // namespace zv::game
