/*
 * Keeps a whole target page and a fractional position, and shows the position by shifting the
 * content rectangle to the left. A drag moves the position directly; on release OnEndDrag picks
 * the target, and Step, driven by Update, glides towards it. LayoutPages writes the result into
 * the rectangles and also pulls the target back when pages have gone.
 */
#include "platform/ui/page_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/app.h"

namespace zv::ui {

RectTransform* PageView::view() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

int PageView::pageCount() const {
  RectTransform* c = content.get();
  if (!c) return 0;
  int n = 0;
  for (Transform* t : c->transform().children()) {
    // Must filter children the same way as LayoutPages, or page indexes and places would disagree.
    if (t->gameObject().activeSelf() && t->gameObject().GetComponent<RectTransform>()) ++n;
  }
  return n;
}

float PageView::PageWidth() const {
  RectTransform* v = view();
  return v ? v->localRect().width : 0.f;
}

void PageView::SetPage(int page) {
  // With no pages the last index is still 0, which keeps the clamp range valid.
  int last = std::max(0, pageCount() - 1);
  page = std::clamp(page, 0, last);
  if (page == page_) return;
  page_ = page;
  onPageChange.Invoke(page_);
}

void PageView::GoToScreen(int page, bool instant) {
  SetPage(page);
  // Uses page_ rather than the argument, which may have been out of range.
  if (instant) position_ = static_cast<float>(page_);
  LayoutPages();
}

void PageView::LayoutPages() {
  RectTransform* c = content.get();
  RectTransform* v = view();
  if (!c || !v) return;
  Rect vr = v->localRect();
  int i = 0;
  for (Transform* t : c->transform().children()) {
    if (!t->gameObject().activeSelf()) continue;
    auto* rt = t->gameObject().GetComponent<RectTransform>();
    if (!rt) continue;
    rt->anchorMin = rt->anchorMax = {0.f, 0.f};
    rt->sizeDelta = vr.size();
    // In a viewport 400 wide, page 2 with pivot 0.5 goes to 800 + 200 = 1000.
    rt->anchoredPosition = Vec2{i * vr.width, 0.f} + vr.size() * rt->pivot;
    ++i;
  }
  int last = std::max(0, i - 1);
  if (page_ > last) SetPage(last);
  if (!dragging_) position_ = std::clamp(position_, 0.f, static_cast<float>(last));
  c->anchorMin = c->anchorMax = {0.f, 0.f};
  c->pivot = {0.f, 0.f};
  c->sizeDelta = {vr.width * std::max(i, 1), vr.height};
  // Position 1.5 with pages 400 wide shifts the content to -600.
  c->anchoredPosition = {-position_ * vr.width, 0.f};
}

void PageView::Step(float dt) {
  if (dragging_) return;
  float target = static_cast<float>(page_);
  float gap = target - position_;
  if (gap == 0.f) return;
  // Eases out, with a floor so the last pixels do not take forever.
  float step = std::max(std::abs(gap) * kTransitionSpeed, 1.f) * dt;
  // With a gap of 0.5 and dt of 0.02, the step is 5 * 0.02 = 0.1 pages. Landing exactly on the
  // target prevents overshoot after a long frame and lets later calls return early.
  position_ = std::abs(gap) <= step ? target : position_ + std::copysign(step, gap);
  LayoutPages();
}

void PageView::Update() { Step(app().time().unscaledDeltaTime()); }

void PageView::OnBeginDrag(const PointerEventData&) {
  dragging_ = true;
  dragStart_ = position_;
}

void PageView::OnDrag(const PointerEventData& e) {
  float w = PageWidth();
  auto* v = view();
  float k = v ? v->placement().scale.x : 1.f;
  if (w <= 0.f || k == 0.f) return;
  float last = static_cast<float>(std::max(0, pageCount() - 1));
  // The movement is divided by the page width as scaled on the canvas, giving pages. Dragging left
  // is negative and so raises the position.
  position_ = std::clamp(position_ - e.delta.x / (w * k), 0.f, last);
  LayoutPages();
}

void PageView::OnEndDrag(const PointerEventData&) {
  dragging_ = false;
  float moved = position_ - dragStart_;
  int start = static_cast<int>(std::lround(dragStart_));
  int nearest = static_cast<int>(std::lround(position_));
  if (moved > kSwipeFraction) {
    // A drag from 1 to 1.2 passes the threshold and turns to page 2 although 1 is nearer; one from
    // 1 to 3.4 goes to 3.
    SetPage(std::max(start + 1, nearest));
  } else if (moved < -kSwipeFraction) {
    SetPage(std::min(start - 1, nearest));
  } else {
    SetPage(nearest);
  }
}

}  // namespace zv::ui
