#pragma once
// Controls that answer being held: a button that shrinks under the finger, and a control
// that shows an object while it is held.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/pointer.h"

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

class GameobjectToggle : public Component, public ui::PointerDownHandler, public ui::PointerUpHandler {
 public:
  Ref<GameObject> gameObject;

  void OnPointerDown(const ui::PointerEventData&) override;
  void OnPointerUp(const ui::PointerEventData&) override;
};

}  // namespace zv::game
