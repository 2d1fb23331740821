/*
 * Gives each test a fresh App with a single canvas, then lets the test add widgets, move the
 * pointer and compare rectangles. The image, text and button builders all go through Widget, which
 * adds and places the RectTransform before the graphic goes on. The pointer helpers drive the
 * UiSystem of the same scene the builders fill, so widgets must exist before a tap or drag can
 * reach them.
 */
#pragma once
// A scene with one root canvas at the reference size, and builders for widgets placed by
// their top-left corner, so tests read like screen coordinates.
#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/render/screen.h"
#include "platform/ui/ui.h"

namespace zv::ui::testing {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() : scope_(app_) {
    canvas_ = scene().CreateObject("Canvas");
    canvas_->AddComponent<RectTransform>();
    canvas_->AddComponent<Canvas>();
  }

  Scene& scene() { return app_.scene(); }
  UiSystem& ui() { return scene().System<UiSystem>(); }
  GameObject* canvas() { return canvas_; }

  GameObject* Widget(const std::string& name, GameObject* parent, Rect r) {
    GameObject* o = scene().CreateObject(name, parent ? parent : canvas_);
    auto* rt = o->AddComponent<RectTransform>();
    rt->Place({0.f, 0.f}, {r.x, r.y}, {r.width, r.height});
    return o;
  }
  Image* Panel(const std::string& name, GameObject* parent, Rect r, Color c = Color::White()) {
    auto* img = Widget(name, parent, r)->AddComponent<Image>();
    img->color = c;
    return img;
  }
  Button* MakeButton(const std::string& name, GameObject* parent, Rect r) {
    Image* img = Panel(name, parent, r);
    return img->gameObject().AddComponent<Button>();
  }
  Text* Label(const std::string& name, GameObject* parent, Rect r, std::string text) {
    auto* t = Widget(name, parent, r)->AddComponent<Text>();
    t->text = std::move(text);
    return t;
  }
  // A press and release at one point.
  void Tap(Vec2 p, int pointer = 0) {
    ui().PointerDown(p, pointer);
    ui().PointerUp(p, pointer);
  }
  void Drag(Vec2 from, Vec2 to, int steps = 5, int pointer = 0) {
    ui().PointerDown(from, pointer);
    // The cast to float keeps i / steps from truncating to 0: x from 0 to 100 in 5 steps moves to
    // 20, 40, 60, 80 and 100.
    for (int i = 1; i <= steps; ++i) ui().PointerMove(from + (to - from) * (float(i) / steps), pointer);
    ui().PointerUp(to, pointer);
  }
  void SetWindow(int w, int h) { app_.Service<Screen>().SetSize(w, h); }

  // Members are built in this order and destroyed in reverse, so scope_ gets a finished app_ and
  // ends before it.
  App app_;
  AppScope scope_;
  GameObject* canvas_ = nullptr;
};

inline ::testing::AssertionResult RectNear(const Rect& a, const Rect& b, float eps = 1e-3f) {
  // A difference of exactly eps still passes; a NaN on either side fails.
  if (std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.width - b.width) <= eps &&
      std::abs(a.height - b.height) <= eps) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.width << ", " << a.height
                                       << ") != (" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}

}  // namespace zv::ui::testing
