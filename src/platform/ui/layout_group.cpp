/*
 * Rebuild gathers the children that take part, sums their lengths along the axis, optionally
 * resizes the group, then writes anchors, size and position into each child. Rectangles are
 * resolved afresh on every read, so the order of writes and reads matters throughout.
 * ForceRebuildLayoutImmediate runs the groups first, then the page views, then the scroll views,
 * since each stage reads sizes the one before may have set.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/page_view.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/ui_system.h"

namespace zv::ui {
namespace {

// Relies on the anchors being numbered row by row, three to a row: value 5 is column 2, row 1,
// giving 1.0 across and 0.5 down.
float AlignFactor(TextAnchor a, int axis) {
  int i = static_cast<int>(a);
  int col = i % 3, row = i / 3;
  return (axis == 0 ? col : row) * 0.5f;
}

// Extra height a row needs so that the wrapping labels on it (its own, or its direct
// children's) hold their lines when the row is `width` wide.
float TextShortfall(GameObject& row, const RectTransform& rowRect, float width, const TextMeasure& measure) {
  // A row going from 200 to 300 wide has a widen of 100, so a stretched label 180 wide is measured
  // at 280; one with fixed anchors is still measured at 180.
  float widen = width - rowRect.localRect().width;
  float need = 0.f;
  auto consider = [&](GameObject& o) {
    auto* text = o.GetComponent<Text>();
    auto* rt = o.GetComponent<RectTransform>();
    if (!text || !rt || !text->enabled() || !text->wrap || !o.activeSelf()) return;
    Rect r = rt->localRect();
    // a label stretched across the row widens with it
    float w = &o == &row ? width : r.width + (rt->anchorMin.x != rt->anchorMax.x ? widen : 0.f);
    // The largest lack counts, not the sum. Starting from zero means that spare room in a label
    // never shrinks the row.
    need = std::max(need, text->PreferredHeight(w, measure) - r.height);
  };
  consider(row);
  for (Transform* t : row.transform().children()) consider(t->gameObject());
  return need;
}

}  // namespace

void LayoutGroup::Rebuild() {
  auto* self = GetComponent<RectTransform>();
  if (!self) return;
  const int main = axis == LayoutAxis::Horizontal ? 0 : 1;
  const int cross = 1 - main;

  struct Item {
    RectTransform* rt;
    Vec2 size;
  };
  std::vector<Item> items;
  const TextMeasure& measure = scene().System<UiSystem>().textMeasure();
  auto inner0 = [&] { return self->localRect().width - padding.left - padding.right; };
  for (Transform* t : transform().children()) {
    GameObject& child = t->gameObject();
    if (!child.activeSelf()) continue;
    auto* rt = child.GetComponent<RectTransform>();
    if (!rt) continue;
    auto* le = child.GetComponent<LayoutElement>();
    if (le && le->enabled() && le->ignoreLayout) continue;
    Vec2 size = rt->localRect().size();
    // A negative preferred size means unset, and the child's current size stands.
    if (le && le->enabled()) {
      if (le->preferredWidth >= 0.f) size.x = le->preferredWidth;
      if (le->preferredHeight >= 0.f) size.y = le->preferredHeight;
    }
    bool fixedHeight = le && le->enabled() && le->preferredHeight >= 0.f;
    if (main == 1 && !fixedHeight) {
      // Text must be measured at the width the placing loop below will give the row, or the line
      // count would not match.
      float width = controlChildCrossSize ? inner0() : size.x;
      size.y += TextShortfall(child, *rt, width, measure);
    }
    items.push_back({rt, size});
  }

  const float padStart[2] = {padding.left, padding.top};
  const float padEnd[2] = {padding.right, padding.bottom};
  float total = padStart[main] + padEnd[main];
  // Spacing goes between items only: three rows of 40 with spacing 10 and padding 5 at both ends
  // make 10 + 120 + 20 = 150.
  for (size_t i = 0; i < items.size(); ++i) total += items[i].size[main] + (i ? spacing : 0.f);

  // Must come before the group's rectangle is read, because alignment and the children's cross
  // size are worked out from the new size.
  if (fitContent) self->SetSizeWithCurrentAnchors(main, total);
  Rect own = self->localRect();
  const float ownSize[2] = {own.width, own.height};
  float inner[2] = {ownSize[0] - padding.left - padding.right, ownSize[1] - padding.top - padding.bottom};

  // A total of 150 in a group 250 long, centred, starts at 5 + 100 * 0.5 = 55. When the children
  // overflow, the free space counts as zero and they start at the padding.
  float cursor = padStart[main] + std::max(0.f, ownSize[main] - total) * AlignFactor(childAlignment, main);
  for (auto& it : items) {
    Vec2 size = it.size;
    if (controlChildCrossSize) size[cross] = inner[cross];
    float crossPos = padStart[cross] + (inner[cross] - size[cross]) * AlignFactor(childAlignment, cross);
    Vec2 topLeft;
    topLeft[main] = cursor;
    topLeft[cross] = crossPos;
    RectTransform& rt = *it.rt;
    // With both anchors at the parent's top left, sizeDelta is the size itself and the position is
    // a plain offset.
    rt.anchorMin = rt.anchorMax = {0.f, 0.f};
    rt.sizeDelta = size;
    // anchoredPosition locates the pivot, not the corner: a row 40 high at cursor 50 with pivot
    // 0.5 gets 70.
    rt.anchoredPosition = topLeft + size * rt.pivot;
    cursor += size[main] + spacing;
  }
}

void ForceRebuildLayoutImmediate(RectTransform& root) {
  auto groups = root.gameObject().GetComponentsInChildren<LayoutGroup>();
  auto depth = [](const Component* c) {
    int d = 0;
    for (const Transform* t = c->transform().parent(); t; t = t->parent()) ++d;
    return d;
  };
  // Inner groups may resize themselves to fit their content, so they have to finish before an
  // outer group measures them.
  std::stable_sort(groups.begin(), groups.end(), [&](auto* a, auto* b) { return depth(a) > depth(b); });
  for (auto* g : groups) {
    if (g->enabled()) g->Rebuild();
  }
  for (auto* p : root.gameObject().GetComponentsInChildren<PageView>()) {
    if (p->enabled()) p->LayoutPages();
  }
  // The scroll view that holds this content is above it.
  for (Transform* t = &root.transform(); t; t = t->parent()) {
    if (auto* s = t->gameObject().GetComponent<ScrollRect>(); s && s->enabled()) s->ClampContent();
  }
  for (auto* s : root.gameObject().GetComponentsInChildren<ScrollRect>()) {
    if (s->enabled()) s->ClampContent();
  }
}

}  // namespace zv::ui
