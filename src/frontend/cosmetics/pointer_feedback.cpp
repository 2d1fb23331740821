#include "frontend/cosmetics/pointer_feedback.h"

#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"

namespace zv::game {

namespace {
// The damping a button has whatever the scene set, so every button answers alike.
constexpr float kScaleDamping = 20.f;
}  // namespace

void ButtonScale::Awake() { scaleDamping = kScaleDamping; }

bool ButtonScale::Pressable() const {
  const auto* button = GetComponent<ui::Button>();
  return button && button->interactable();
}

void ButtonScale::OnPointerDown(const ui::PointerEventData&) {
  if (Pressable()) isMouseDown = true;
}

void ButtonScale::OnPointerUp(const ui::PointerEventData&) {
  if (Pressable()) isMouseDown = false;
}

void ButtonScale::Update() {
  const Vec3 goal = isMouseDown ? scaleDown : Vec3{1.f};
  // Covers a share of the remaining gap each frame: at 0.016 s and damping 20 the share is 0.32,
  // so a scale of 1 heading for 0.9 becomes 0.968.
  transform().SetLocalScale(Lerp(transform().localScale(), goal, app().time().smoothDeltaTime() * scaleDamping));
}

// The easing in Update stops with the component, so full size is restored at once.
void ButtonScale::OnDisable() { transform().SetLocalScale(Vec3{1.f}); }

void AddButtonScale(GameObject& go) {
  if (go.GetComponent<ButtonScale>()) return;
  // With both anchors on one point, sizeDelta is the rectangle's own size, as the shift below
  // needs. A stretched rectangle keeps its pivot.
  if (auto* rt = go.GetComponent<ui::RectTransform>(); rt && rt->anchorMin == rt->anchorMax) {
    // Moves the position by as much as the pivot moves: from pivot (0, 0) at size 200 by 80, the
    // shift is (100, 40).
    rt->anchoredPosition += (Vec2{0.5f} - rt->pivot) * rt->sizeDelta;
    rt->pivot = {0.5f, 0.5f};
  }
  go.AddComponent<ButtonScale>();
}

void AddButtonScales(GameObject& root) {
  for (ui::Button* b : root.GetComponentsInChildren<ui::Button>(true)) AddButtonScale(b->gameObject());
}

void GameobjectToggle::OnPointerClick(const ui::PointerEventData&) {
  if (GameObject* o = gameObject.get()) o->SetActive(!o->activeSelf());
}

void GameobjectToggle::OnDisable() {
  if (GameObject* o = gameObject.get()) o->SetActive(false);
}

void PasswordToggle::OnPointerClick(const ui::PointerEventData&) { Show(!shown_); }

void PasswordToggle::OnDisable() {
  if (shown_) Show(false);
}

void PasswordToggle::Show(bool clear) {
  ui::InputField* field = inputField.get();
  if (!field) return;
  shown_ = clear;
  // A field with its own character check keeps it: only the masking changes.
  if (field->contentType() == ui::ContentType::Custom) {
    field->SetInputType(clear ? ui::InputType::Standard : ui::InputType::Password);
  } else {
    field->SetContentType(clear ? ui::ContentType::Standard : ui::ContentType::Password);
  }
  field->ForceLabelUpdate();
}

}  // namespace zv::game
