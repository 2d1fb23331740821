/*
 * Works out where a widget lies by walking up its parents on every query. Nothing is cached, so a
 * changed field shows in the next read, and the cost of a read grows with depth.
 */
#include "platform/ui/rect_transform.h"

#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace zv::ui {

void RectTransform::SetLayout(const RectLayout& l) {
  anchorMin = l.anchorMin;
  anchorMax = l.anchorMax;
  pivot = l.pivot;
  anchoredPosition = l.anchoredPosition;
  sizeDelta = l.sizeDelta;
}

void RectTransform::StretchToParent(float inset) {
  anchorMin = {0.f, 0.f};
  anchorMax = {1.f, 1.f};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {0.f, 0.f};
  // Added to the anchors' span, so an inset of 10 in a parent 200 wide leaves 180, centred.
  sizeDelta = {-2.f * inset, -2.f * inset};
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size) {
  anchorMin = anchorMax = pivot = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform().parent();
  // Only the direct parent is looked at; under an object without a RectTransform, the widget is
  // placed against the whole canvas.
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

RectTransform::Resolved RectTransform::Resolve() const {
  Resolved parent;
  RectTransform* pr = parentRect();
  // A canvas at the top covers the full canvas size and ignores its own layout fields, while a
  // nested one is placed like any widget.
  bool isRootCanvas = GetComponent<Canvas>() && !pr;
  if (pr) {
    Resolved pp = pr->Resolve();
    parent.local = pp.local;
    parent.placement = pp.placement;
  } else {
    Vec2 size = scene().System<UiSystem>().canvasSize();
    parent.local = {0.f, 0.f, size.x, size.y};
  }
  Resolved out;
  out.parent = parent.placement;
  out.local = isRootCanvas ? parent.local : ComputeRect(parent.local, layout());
  Vec3 s = transform().localScale();
  Vec2 pivotPoint{out.local.x + out.local.width * pivot.x, out.local.y + out.local.height * pivot.y};
  // Scaling keeps the pivot still: pivot x 100 and scale 2 under an unscaled parent give offset
  // -100, and -100 + 2 * 100 is 100 again.
  out.placement = parent.placement.Child(pivotPoint, {s.x, s.y});
  return out;
}

Rect RectTransform::localRect() const { return Resolve().local; }

Rect RectTransform::worldRect() const {
  Resolved r = Resolve();
  return r.placement.Apply(r.local);
}

Placement RectTransform::placement() const { return Resolve().placement; }

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Rect parent{};
  if (RectTransform* pr = parentRect()) {
    parent = pr->localRect();
  } else {
    Vec2 c = scene().System<UiSystem>().canvasSize();
    parent = {0.f, 0.f, c.x, c.y};
  }
  // With anchors 0 to 1 in a parent 300 long, a size of 200 needs a sizeDelta of -100.
  float span = axis == 0 ? (anchorMax.x - anchorMin.x) * parent.width : (anchorMax.y - anchorMin.y) * parent.height;
  (axis == 0 ? sizeDelta.x : sizeDelta.y) = size - span;
}

}  // namespace zv::ui
