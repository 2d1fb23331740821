#pragma once
// The interface of one scene: the canvas size for the window, the widget tree in drawing
// order, the layout pass, and the pointer and keyboard input routed to the widgets.
// Pointer positions come in window pixels; widget rectangles are in canvas units
// (window pixels / scaleFactor()).
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/scene.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_layout.h"

namespace zv::ui {

class Graphic;
class InputField;
class Button;

// One graphic to draw, with everything its ancestors add to it.
struct UiElement {
  GameObject* object = nullptr;
  Graphic* graphic = nullptr;
  Rect rect;                 // canvas units
  Placement placement;       // of the widget's own coordinates
  std::optional<Rect> clip;  // from masks above it
  float alpha = 1.f;         // product of the canvas groups above it
  bool interactable = true;
  bool blocksRaycasts = true;
};

class UiSystem : public SceneSystem {
 public:
  // Pointer travel, in canvas units, before a press turns into a drag.
  static constexpr float kDragThreshold = 10.f;

  explicit UiSystem(Scene& scene) : scene_(scene) {}

  // The window size, from the app's Screen (headless runs keep the reference size).
  Vec2 screenSize() const;
  void SetMatchWidthOrHeight(float m) { match_ = m; }
  float scaleFactor() const { return CanvasScaleFactor(screenSize(), {kReferenceWidth, kReferenceHeight}, match_); }
  Vec2 canvasSize() const { return screenSize() / scaleFactor(); }
  Vec2 ScreenToCanvas(Vec2 p) const { return p / scaleFactor(); }
  Vec2 CanvasToScreen(Vec2 p) const { return p * scaleFactor(); }

  // Lays out layout groups (deepest first), pagers and scroll views. Runs at the end of
  // every frame and before input is routed.
  void UpdateLayout();
  // Every visible graphic, back to front. Also brings control tints up to date.
  std::vector<UiElement> CollectElements();
  // The topmost object whose graphic takes the pointer at this window position.
  GameObject* Raycast(Vec2 screenPos);
  bool IsPointerOverUi(Vec2 screenPos) { return Raycast(screenPos) != nullptr; }

  // Input. Each returns whether the interface took it, so the game can leave it alone.
  bool PointerDown(Vec2 screenPos, int pointerId = 0);
  bool PointerMove(Vec2 screenPos, int pointerId = 0);
  bool PointerUp(Vec2 screenPos, int pointerId = 0);
  bool Scroll(Vec2 screenPos, Vec2 steps);
  bool TextInput(std::string_view utf8);
  // A focused field takes every key; otherwise Escape presses the cancel button.
  bool KeyDown(UiKey key);
  // The button the back key would press: the last-drawn visible, interactable button
  // marked `cancel` that nothing covers at its centre; null when there is none.
  Button* CancelButton();
  // The next (or previous) field in view that nothing covers, after the focused one.
  InputField* NextField(int direction);
  // A press that began on the interface and is still held.
  bool PointerCaptured(int pointerId = 0) const;

  InputField* focusedField() const { return focused_.get(); }
  // Ends the edit of the field that had the focus (its onEndEdit runs).
  void SetFocus(InputField* field);

  void FrameEnd() override { UpdateLayout(); }

  // How wide text is drawn: the client sets it from its fonts; empty, the layout uses
  // the headless estimate.
  void SetTextMeasure(TextMeasure measure) { measure_ = std::move(measure); }
  const TextMeasure& textMeasure() const { return measure_; }

 private:
  struct PointerState {
    int id = 0;
    bool pressed = false;
    bool onUi = false;
    bool dragging = false;
    bool eligibleForClick = false;
    Vec2 position{0.f};
    Vec2 pressPosition{0.f};
    Ref<GameObject> press;
    Ref<GameObject> click;
    Ref<GameObject> drag;
    Ref<GameObject> hover;
  };
  PointerState& Pointer(int id);
  PointerEventData EventFor(const PointerState& s, Vec2 canvasPos, GameObject* hit) const;
  void UpdateHover(PointerState& s, GameObject* hit, const PointerEventData& e);

  Scene& scene_;
  float match_ = kDefaultMatchWidthOrHeight;
  TextMeasure measure_;
  std::vector<PointerState> pointers_;
  Ref<InputField> focused_;
};

// True when no canvas group above the object switches interaction off.
bool GroupsAllowInteraction(const GameObject& obj);

}  // namespace zv::ui
