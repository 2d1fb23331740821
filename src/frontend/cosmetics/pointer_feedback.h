#pragma once
// Controls that answer the pointer: a button that shrinks under the finger, a control
// whose click shows or hides an object, and one whose click shows a password in the clear
// or masks it again.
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

// A press that is held to read something is no use with a mouse: a click flips it.
class GameobjectToggle : public Component, public ui::PointerClickHandler {
 public:
  Ref<GameObject> gameObject;

  void OnPointerClick(const ui::PointerEventData&) override;

 protected:
  // What it showed goes with it.
  void OnDisable() override;
};

class PasswordToggle : public Component, public ui::PointerClickHandler {
 public:
  Ref<ui::InputField> inputField;

  void OnPointerClick(const ui::PointerEventData&) override;
  bool shown() const { return shown_; }

 protected:
  // A screen that goes away masks its password again.
  void OnDisable() override;

 private:
  void Show(bool clear);
  bool shown_ = false;
};

}  // namespace zv::game
