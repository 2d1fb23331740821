#pragma once
// Controls that answer being held: a button that shrinks under the finger, a control
// that shows an object while it is held, and one that shows a password in the clear.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/pointer.h"

namespace zv::ui {
class InputField;
}

namespace zv::game {

class ButtonScale : public Component, public ui::PointerDownHandler, public ui::PointerUpHandler {
 public:
  Vec3 scaleDown{0.9f, 0.9f, 0.9f};
  float scaleDamping = 20.f;
  bool isMouseDown = false;

  void OnPointerDown(const ui::PointerEventData&) override;
  void OnPointerUp(const ui::PointerEventData&) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  bool Pressable() const;
};

// Gives the button on `go` the shrink of ButtonScale about its centre, its place unchanged;
// a button that has one keeps it.
void AddButtonScale(GameObject& go);
// The same for every button at or under `root`, shown or not.
void AddButtonScales(GameObject& root);

class GameobjectToggle : public Component, public ui::PointerDownHandler, public ui::PointerUpHandler {
 public:
  Ref<GameObject> gameObject;

  void OnPointerDown(const ui::PointerEventData&) override;
  void OnPointerUp(const ui::PointerEventData&) override;
};

class PasswordToggle : public Component, public ui::PointerDownHandler, public ui::PointerUpHandler {
 public:
  Ref<ui::InputField> inputField;

  void OnPointerDown(const ui::PointerEventData&) override;
  void OnPointerUp(const ui::PointerEventData&) override;

 private:
  void Show(bool clear);
};

}  // namespace zv::game
