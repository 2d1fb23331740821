#pragma once
// A paged scroll view: the active children of `content` are pages as wide as the viewport,
// side by side; a swipe or NextScreen / PreviousScreen / GoToScreen moves to a page and
// the view glides there and snaps.
#include "platform/core/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_event.h"

namespace zv::ui {

class PageView : public Component, public DragHandler {
 public:
  // Pages per second at the start of a glide; it slows as it nears the page.
  static constexpr float kTransitionSpeed = 10.f;
  // A drag this far (a share of the page width) turns the page, shorter ones snap back.
  static constexpr float kSwipeFraction = 0.15f;

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // own rectangle when empty
  // Runs with the new page index whenever the current page changes.
  UiEvent<int> onPageChange;

  int CurrentPage() const { return page_; }
  int pageCount() const;
  // The view's position in pages (1.5: halfway between pages 1 and 2).
  float scrollPosition() const { return position_; }
  bool moving() const { return dragging_ || position_ != static_cast<float>(page_); }

  void GoToScreen(int page, bool instant = false);
  void NextScreen() { GoToScreen(page_ + 1); }
  void PreviousScreen() { GoToScreen(page_ - 1); }

  // Places the pages and the content for the current position (the layout pass calls it).
  void LayoutPages();
  // Advances the glide by `dt` seconds (Update calls it with the frame time).
  void Step(float dt);

  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;

 protected:
  void Update() override;

 private:
  RectTransform* view() const;
  float PageWidth() const;
  void SetPage(int page);

  int page_ = 0;
  float position_ = 0.f;
  bool dragging_ = false;
  float dragStart_ = 0.f;
};

}  // namespace zv::ui
