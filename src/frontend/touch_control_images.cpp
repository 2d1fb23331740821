#include "frontend/touch_control_images.h"

#include "platform/core/app.h"
#include "platform/input/input.h"
#include "platform/input/touch_controls.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace zv::game {

namespace {
// The knob's picture against the stick's radius, as the client's own stick draws it.
constexpr float kKnobShare = 0.42f;
// The pictures stand a little larger than the client's own plain circles under them, so
// no rim of those shows round them.
constexpr float kCover = 1.08f;

void Show(ui::Image* img, bool on, Vec2 centre, float radius) {
  if (!img) return;
  if (img->gameObject().activeSelf() != on) img->gameObject().SetActive(on);
  if (!on) return;
  if (auto* rt = img->GetComponent<ui::RectTransform>()) {
    ui::RectLayout l{{0.f, 0.f}, {0.f, 0.f}, {0.5f, 0.5f}, centre, {2 * radius * kCover, 2 * radius * kCover}};
    rt->SetLayout(l);
  }
}
}  // namespace

void TouchControlImages::LateUpdate() {
  const TouchControls* tc = controls.get();
  if (!tc) return;
  Input& input = app().Service<Input>();
  const bool buttons = tc->showButtons;
  Show(jump.get(), buttons, tc->jumpCentre, tc->buttonRadius);
  Show(dodge.get(), buttons, tc->dodgeCentre, tc->buttonRadius);
  Show(jumpHeld.get(), buttons && input.GetButton("Fire1"), tc->jumpCentre, tc->buttonRadius);
  Show(dodgeHeld.get(), buttons && input.GetButton("Fire2"), tc->dodgeCentre, tc->buttonRadius);
  const TouchJoystick& stick = input.joystick();
  const bool stickShown = tc->showJoystick && stick.shown() && stick.radius() > 0.f;
  Show(stickBackground.get(), stickShown, stick.centre(), stick.radius());
  Show(stickKnob.get(), stickShown, stick.knob(), stick.radius() * kKnobShare);
}

}  // namespace zv::game
