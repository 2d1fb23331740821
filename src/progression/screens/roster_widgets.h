#pragma once
// Small writers for the roster's scene references that may be missing or gone.
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace zv::game::roster {

inline void SetActive(const Ref<GameObject>& obj, bool on) {
  if (GameObject* o = obj.get()) o->SetActive(on);
}
inline void SetText(const Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* t = label.get()) t->text = text;
}
// Shown or hidden: the button's object.
inline void Show(const Ref<ui::Button>& button, bool on) {
  if (ui::Button* b = button.get()) b->gameObject().SetActive(on);
}
// Enabled or disabled: selectable and white, or not selectable and tinted.
inline void Enable(const Ref<ui::Button>& button, bool on) {
  if (ui::Button* b = button.get()) b->SetInteractable(on);
}
inline bool Shown(const Ref<ui::Button>& button) {
  ui::Button* b = button.get();
  return b && b->gameObject().activeSelf();
}

}  // namespace zv::game::roster
