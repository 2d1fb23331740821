#include "app/client/controls_overlay.h"

#include <imgui.h>

#include <algorithm>

#include "platform/input/input.h"
#include "platform/input/touch_controls.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"

namespace zv::client {

namespace {

// The keys the desktop plays with, as its hints name them.
constexpr const char* kJumpKey = "Space";
constexpr const char* kDodgeKey = "Shift";
constexpr const char* kBackKey = "Esc";

ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// A key cap centred at `c` (window pixels).
void KeyCap(ImDrawList* dl, ImFont* font, float size, ImVec2 c, const char* key) {
  // The cap grows with its text: at size 30 it reaches 13.5 pixels past the text on each side and
  // 6 above and below.
  ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.f, key);
  float padX = size * 0.45f, padY = size * 0.2f;
  ImVec2 a{c.x - ts.x * 0.5f - padX, c.y - ts.y * 0.5f - padY}, b{c.x + ts.x * 0.5f + padX, c.y + ts.y * 0.5f + padY};
  dl->AddRectFilled({a.x, a.y + size * 0.12f}, {b.x, b.y + size * 0.12f}, Rgba(0, 0, 0, 140), size * 0.3f);
  dl->AddRectFilled(a, b, Rgba(245, 247, 252), size * 0.3f);
  dl->AddRect(a, b, Rgba(40, 48, 70, 255), size * 0.3f, 0, std::max(1.f, size * 0.06f));
  dl->AddText(font, size, {c.x - ts.x * 0.5f, c.y - ts.y * 0.5f}, Rgba(25, 30, 45), key);
}

}  // namespace

void ControlsOverlay::Apply(App& app) {
  TouchControls* tc = app.FindObjectOfType<TouchControls>();
  if (!tc) return;
  app.Service<Input>().joystick().SetShown(touch_ && tc->showJoystick);
}

void ControlsOverlay::Draw(App& app, int width, int height, ImDrawList* dl, ImFont* font) const {
  TouchControls* tc = app.FindObjectOfType<TouchControls>();
  // Centres scale by each axis but radii by the smaller factor, so circles stay round. A 1280 by
  // 1080 window gives factors 0.667 and 1, and radii use 0.667.
  Vec2 s{width / 1920.f, height / 1080.f};
  float k = std::min(s.x, s.y);
  auto P = [&](Vec2 c) { return ImVec2(c.x * s.x, c.y * s.y); };
  float hint = kHintSize * height / 1080.f;
  Input& in = app.Service<Input>();
  if (tc && touch_ && tc->showJoystick) {
    const TouchJoystick& j = in.joystick();
    dl->AddCircleFilled(P(j.centre()), j.radius() * k, Rgba(20, 24, 40, 120), 48);
    dl->AddCircle(P(j.centre()), j.radius() * k, Rgba(255, 255, 255, 170), 48, 4.f * k);
    dl->AddCircleFilled(P(j.knob()), j.radius() * 0.42f * k, Rgba(240, 240, 255, 210), 32);
  }
  if (tc && tc->showButtons) {
    bool jump = in.GetButton("Fire1"), dodge = in.GetButton("Fire2");
    dl->AddCircleFilled(P(tc->jumpCentre), tc->buttonRadius * k, jump ? Rgba(255, 214, 90) : Rgba(250, 159, 32, 220), 40);
    dl->AddCircleFilled(P(tc->dodgeCentre), tc->buttonRadius * k, dodge ? Rgba(150, 235, 255) : Rgba(40, 207, 255, 220), 40);
    // an up chevron for jump, a side arrow for dodge
    Vec2 jc = tc->jumpCentre, dc = tc->dodgeCentre;
    float r = tc->buttonRadius * 0.45f;
    dl->AddTriangleFilled(P(jc + Vec2(0, -r)), P(jc + Vec2(r, r * 0.6f)), P(jc + Vec2(-r, r * 0.6f)), Rgba(255, 255, 255));
    dl->AddTriangleFilled(P(dc + Vec2(r, 0)), P(dc + Vec2(-r * 0.6f, -r)), P(dc + Vec2(-r * 0.6f, r)), Rgba(255, 255, 255));
    if (!touch_ && font) {
      // In layout units from the button's centre: its radius plus 27, which leaves the cap just
      // clear of the circle.
      float above = tc->buttonRadius + kHintSize * 0.9f;
      KeyCap(dl, font, hint, P(jc - Vec2(0.f, above)), kJumpKey);
      KeyCap(dl, font, hint, P(dc - Vec2(0.f, above)), kDodgeKey);
    }
  }
}

void ControlsOverlay::DrawBackHint(App& app, int height, ImDrawList* dl, ImFont* font) const {
  float hint = kHintSize * height / 1080.f;
  if (!touch_ && font) {
    ui::UiSystem& ui = app.scene().System<ui::UiSystem>();
    if (ui::Button* back = ui.CancelButton()) {
      if (auto* rt = back->GetComponent<ui::RectTransform>()) {
        ui::Rect r = rt->worldRect();
        float scale = ui.scaleFactor();
        // left of the button, or right of it when it sits at the left edge or another
        // button is in the way (a panel's row of buttons)
        const float gap = kHintSize * 1.6f;
        const Vec2 leftOf(r.x - gap, r.center().y), rightOf(r.xMax() + gap, r.center().y);
        auto free = [&](Vec2 at) {
          // Positions here are in interface units, and the raycast takes window pixels. A spot is
          // free if it hits nothing, the back button itself, or something that is not part of a
          // button.
          GameObject* hit = ui.Raycast(at * scale);
          return !hit || hit == &back->gameObject() || !hit->GetComponentInParent<ui::Button>();
        };
        // Left needs the button's centre beyond 300 units. If both sides are taken the hint still
        // goes left; closer to the edge it goes right without asking.
        const bool left = r.center().x > 300.f && (free(leftOf) || !free(rightOf));
        const Vec2 c = left ? leftOf : rightOf;
        KeyCap(dl, font, hint, {c.x * scale, c.y * scale}, kBackKey);
      }
    }
  }
}

}  // namespace zv::client
