/*
 * Fills an award popup and plays it once. SetEvent must come before the component is enabled,
 * since OnEnable starts Show, which reads clipName at its start and finally destroys the object.
 */
#include "match/goal_event.h"

#include "platform/core/reference_check.h"
#include "platform/core/scene.h"
#include "platform/render/animation.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace zv::game {

void GoalEvent::DeclareReferences(ReferenceCheck& refs) const {
  refs.Require(animation, "animation");
  refs.Require(eventImage, "eventImage");
  refs.Require(eventText, "eventText");
}

void GoalEvent::Awake() {
  if (!animation) animation.Reset(GetComponent<Animation>());
}

void GoalEvent::SetEvent(const ui::Sprite& picture, const std::string& text, int clipIndex) {
  if (auto* image = eventImage.get()) {
    image->sprite = picture;
    image->gameObject().SetActive(true);
  }
  if (auto* label = eventText.get()) {
    label->text = text;
    label->gameObject().SetActive(true);
  }
  // With six clips, an index of 6 or -1 leaves clipName as it was.
  if (clipIndex >= 0 && clipIndex < static_cast<int>(clipNames.size())) clipName = clipNames[clipIndex];
}

void GoalEvent::OnEnable() {
  // Enabling the popup again does not restart it.
  if (shown_) return;
  shown_ = true;
  StartRoutine(Show());
}

// A 0.8-second clip lives 0.8 + 1.0 + 0.8 = 2.6 seconds; without a clip the popup goes after 1
// second.
Routine GoalEvent::Show() {
  Animation* anim = animation.get();
  AnimationState* state = anim ? anim->State(clipName) : nullptr;
  const float length = state ? state->length() : 0.f;
  if (state) {
    state->time = 0.f;
    state->speed = 1.f;
    anim->Play(clipName);
  }
  co_await Wait(length + 1.0);
  if (state) {
    // Playing backwards has to begin at the clip's end.
    state->time = length;
    state->speed = -1.f;
    anim->Play(clipName);
  }
  co_await Wait(length);
  scene().Destroy(&gameObject());
}

}  // namespace zv::game
