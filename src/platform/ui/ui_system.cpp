#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/core/app.h"
#include "platform/render/screen.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/page_view.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"

namespace zv::ui {
namespace {

// Passed by value, so what an object adds reaches its descendants but not its siblings.
struct NodeState {
  Rect parentLocal;
  Placement parent;
  std::optional<Rect> clip;
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Depth-first walk that appends parents before their children, which makes the output order the
// drawing order. An inactive object ends the walk for its whole subtree.
void Visit(GameObject& obj, NodeState st, bool isRootCanvas, std::vector<UiElement>& out) {
  if (!obj.activeSelf()) return;
  auto* rt = obj.GetComponent<RectTransform>();
  // A root canvas fills the given rectangle, whatever its own layout says.
  Rect local = rt && !isRootCanvas ? ComputeRect(st.parentLocal, rt->layout()) : st.parentLocal;
  Vec2 pivot = rt ? rt->pivot : Vec2{0.5f};
  Vec3 s = obj.transform().localScale();
  // The placement sits at the pivot: a local rectangle at (100, 50) of size 200 x 100 with pivot
  // 0.5 gives (200, 100).
  Placement placement = st.parent.Child({local.x + local.width * pivot.x, local.y + local.height * pivot.y}, {s.x, s.y});
  Rect world = placement.Apply(local);

  // Groups are applied before the object's own graphics are listed, so they affect those too.
  // Alphas multiply: 0.5 inside 0.5 gives 0.25.
  for (auto* g : obj.GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    st.alpha *= g->alpha;
    st.interactable = st.interactable && g->interactable;
    st.blocksRaycasts = st.blocksRaycasts && g->blocksRaycasts;
  }
  for (auto* sel : obj.GetComponents<Selectable>()) sel->RefreshTint(st.interactable);
  for (auto* g : obj.GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    out.push_back({&obj, g, world, placement, st.clip, st.alpha, st.interactable, st.blocksRaycasts});
  }
  // Masks come after the graphics are listed, so a mask clips its descendants but not its own
  // object. Nested masks narrow the clip to their overlap.
  for (auto* m : obj.GetComponents<RectMask>()) {
    if (m->enabled()) st.clip = st.clip ? st.clip->Intersect(world) : world;
  }
  st.parentLocal = local;
  st.parent = placement;
  // Children may be re-ordered by a handler later; the copy keeps this walk stable.
  auto children = obj.transform().children();
  for (Transform* child : children) Visit(child->gameObject(), st, false, out);
}

// Builds the list before any handler is called, so a handler that adds a component does not
// disturb the loop in Send.
template <class H>
std::vector<H*> HandlersOn(GameObject* obj) {
  std::vector<H*> out;
  if (!obj) return out;
  for (auto& c : obj->components()) {
    if (c->destroyed() || !c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c.get())) out.push_back(h);
  }
  return out;
}

// Starts at the object itself and climbs, so a hit on a label finds the button around it. Null in
// gives null out.
template <class H>
GameObject* FindHandlerUp(GameObject* from) {
  for (GameObject* o = from; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
    if (!HandlersOn<H>(o).empty()) return o;
  }
  return nullptr;
}

template <class H, class F>
void Send(GameObject* obj, F&& f) {
  for (H* h : HandlersOn<H>(obj)) f(*h);
}

// The object counts as its own ancestor; a null `obj` gives false.
bool IsSelfOrAncestor(const GameObject* ancestor, const GameObject* obj) {
  for (const Transform* t = obj ? &obj->transform() : nullptr; t; t = t->parent()) {
    if (&t->gameObject() == ancestor) return true;
  }
  return false;
}

int Depth(const GameObject& obj) {
  int d = 0;
  for (const Transform* t = obj.transform().parent(); t; t = t->parent()) ++d;
  return d;
}

}  // namespace

Vec2 UiSystem::screenSize() const {
  const Screen& s = scene_.app().Service<Screen>();
  return {static_cast<float>(s.width()), static_cast<float>(s.height())};
}

// Climbs from the object, its own groups included, so it needs no element list; one enabled group
// that forbids interaction decides it.
bool GroupsAllowInteraction(const GameObject& obj) {
  for (const Transform* t = &obj.transform(); t; t = t->parent()) {
    for (auto* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (g->enabled() && !g->interactable) return false;
    }
  }
  return true;
}

void UiSystem::UpdateLayout() {
  auto groups = scene_.FindObjectsOfType<LayoutGroup>();
  // Inner groups are rebuilt before the groups that contain them; equal depths keep the order in
  // which they were found.
  std::stable_sort(groups.begin(), groups.end(),
                   [](LayoutGroup* a, LayoutGroup* b) { return Depth(a->gameObject()) > Depth(b->gameObject()); });
  for (auto* g : groups) {
    if (g->enabled()) g->Rebuild();
  }
  for (auto* p : scene_.FindObjectsOfType<PageView>()) {
    if (p->enabled()) p->LayoutPages();
  }
  for (auto* s : scene_.FindObjectsOfType<ScrollRect>()) {
    if (s->enabled()) s->ClampContent();
  }
}

std::vector<UiElement> UiSystem::CollectElements() {
  auto canvases = scene_.FindObjectsOfType<Canvas>();
  // A canvas nested in another is reached by the outer canvas's walk; keeping it here would list
  // its graphics twice.
  std::erase_if(canvases, [](Canvas* c) {
    Transform* p = c->transform().parent();
    return !c->enabled() || (p && p->gameObject().GetComponentInParent<Canvas>());
  });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<UiElement> out;
  Vec2 size = canvasSize();
  for (Canvas* c : canvases) {
    NodeState st;
    st.parentLocal = {0.f, 0.f, size.x, size.y};
    Visit(c->gameObject(), st, true, out);
  }
  return out;
}

GameObject* UiSystem::Raycast(Vec2 screenPos) {
  Vec2 p = ScreenToCanvas(screenPos);
  auto elements = CollectElements();
  // The last drawn graphic is on top, so the first match from the end wins. A graphic that is not
  // interactable still takes the hit, and so covers what lies behind it.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (!it->graphic->raycastTarget || !it->blocksRaycasts) continue;
    if (!it->rect.Contains(p) || (it->clip && !it->clip->Contains(p))) continue;
    return it->object;
  }
  return nullptr;
}

// Creates the state on first use of an id. The reference points into `pointers_`, so it holds only
// until another new id is added.
UiSystem::PointerState& UiSystem::Pointer(int id) {
  for (auto& s : pointers_) {
    if (s.id == id) return s;
  }
  pointers_.push_back({});
  pointers_.back().id = id;
  return pointers_.back();
}

bool UiSystem::PointerCaptured(int id) const {
  for (auto& s : pointers_) {
    if (s.id == id) return s.pressed && s.onUi;
  }
  return false;
}

// The delta is measured from the stored position, so callers update `s.position` only after
// building the event. PointerDown stores it first and so gets a zero delta.
PointerEventData UiSystem::EventFor(const PointerState& s, Vec2 canvasPos, GameObject* hit) const {
  PointerEventData e;
  e.pointerId = s.id;
  e.position = canvasPos;
  e.pressPosition = s.pressPosition;
  e.delta = canvasPos - s.position;
  e.dragging = s.dragging;
  e.hit = hit;
  return e;
}

// Compares handler objects, not hits: moving between two children of one hover handler sends
// nothing. The old target gets its exit before the new one gets its enter.
void UiSystem::UpdateHover(PointerState& s, GameObject* hit, const PointerEventData& e) {
  GameObject* target = FindHandlerUp<PointerHoverHandler>(hit);
  if (target == s.hover.get()) return;
  if (GameObject* old = s.hover.get()) Send<PointerHoverHandler>(old, [&](auto& h) { h.OnPointerExit(e); });
  s.hover.Reset(target);
  if (target) Send<PointerHoverHandler>(target, [&](auto& h) { h.OnPointerEnter(e); });
}

bool UiSystem::PointerDown(Vec2 screenPos, int pointerId) {
  UpdateLayout();
  PointerState& s = Pointer(pointerId);
  Vec2 p = ScreenToCanvas(screenPos);
  GameObject* hit = Raycast(screenPos);
  s.pressed = true;
  s.onUi = hit != nullptr;
  s.dragging = false;
  s.pressPosition = p;
  s.position = p;
  PointerEventData e = EventFor(s, p, hit);
  UpdateHover(s, hit, e);

  // Pressing outside the focused field ends its edit before any press handler runs; a press on the
  // field or its children keeps it.
  if (InputField* f = focused_.get(); f && !IsSelfOrAncestor(&f->gameObject(), hit)) SetFocus(nullptr);

  GameObject* press = FindHandlerUp<PointerDownHandler>(hit);
  GameObject* click = FindHandlerUp<PointerClickHandler>(hit);
  // Without a down handler, the click target stands in as the press target, so it can still
  // receive the release. OnPointerDown itself goes only to a real down handler.
  s.press.Reset(press ? press : click);
  s.click.Reset(click);
  s.drag.Reset(FindHandlerUp<DragHandler>(hit));
  s.eligibleForClick = click != nullptr;
  if (press) Send<PointerDownHandler>(press, [&](auto& h) { h.OnPointerDown(e); });
  return s.onUi;
}

bool UiSystem::PointerMove(Vec2 screenPos, int pointerId) {
  PointerState& s = Pointer(pointerId);
  Vec2 p = ScreenToCanvas(screenPos);
  GameObject* hit = Raycast(screenPos);
  PointerEventData e = EventFor(s, p, hit);
  UpdateHover(s, hit, e);
  if (s.pressed) {
    // Travel is the straight distance from the press point: a move of (6, 8) is exactly 10 and
    // starts the drag.
    if (!s.dragging && s.drag && glm::length(p - s.pressPosition) >= kDragThreshold) {
      s.dragging = true;
      // The event was built before the drag began, so its own flag must be set as well.
      e.dragging = true;
      Send<DragHandler>(s.drag.get(), [&](auto& h) { h.OnBeginDrag(e); });
      // The press turns into a drag of something else: release it without a click.
      if (s.press && s.press.get() != s.drag.get()) {
        Send<PointerUpHandler>(s.press.get(), [&](auto& h) { h.OnPointerUp(e); });
        s.press.Reset();
      }
      // Once a drag has begun the release is no click, even when one object handles both.
      s.eligibleForClick = false;
    }
    if (s.dragging) {
      // The target is fetched again because OnBeginDrag has just run. The move that starts a drag
      // also delivers its first OnDrag.
      if (GameObject* d = s.drag.get()) Send<DragHandler>(d, [&](auto& h) { h.OnDrag(e); });
    }
  }
  s.position = p;
  // A held pointer answers by where its press began, so a press that started in the game stays
  // with the game while it crosses widgets.
  return s.pressed ? s.onUi : hit != nullptr;
}

bool UiSystem::PointerUp(Vec2 screenPos, int pointerId) {
  PointerState& s = Pointer(pointerId);
  Vec2 p = ScreenToCanvas(screenPos);
  GameObject* hit = Raycast(screenPos);
  PointerEventData e = EventFor(s, p, hit);
  // Saved because the flag is cleared before the return.
  bool wasOnUi = s.onUi;
  if (GameObject* press = s.press.get()) Send<PointerUpHandler>(press, [&](auto& h) { h.OnPointerUp(e); });
  GameObject* click = s.click.get();
  // The release must lead to the same click handler as the press; pressing a button's label and
  // releasing on its background still clicks.
  if (s.eligibleForClick && click && FindHandlerUp<PointerClickHandler>(hit) == click) {
    Send<PointerClickHandler>(click, [&](auto& h) { h.OnPointerClick(e); });
  }
  if (s.dragging) {
    if (GameObject* d = s.drag.get()) Send<DragHandler>(d, [&](auto& h) { h.OnEndDrag(e); });
  }
  // Cleared after the handlers, so PointerCaptured still answers true while they run.
  s.pressed = s.dragging = s.eligibleForClick = s.onUi = false;
  s.press.Reset();
  s.click.Reset();
  s.drag.Reset();
  s.position = p;
  // A finger that lifts leaves nothing hovered.
  if (pointerId != 0) UpdateHover(s, nullptr, e);
  return wasOnUi;
}

bool UiSystem::Scroll(Vec2 screenPos, Vec2 steps) {
  UpdateLayout();
  GameObject* hit = Raycast(screenPos);
  // The wheel borrows pointer 0's state for the event but leaves its stored position alone, so the
  // next move's delta is unaffected.
  PointerState& s = Pointer(0);
  PointerEventData e = EventFor(s, ScreenToCanvas(screenPos), hit);
  e.scrollDelta = steps;
  if (GameObject* target = FindHandlerUp<ScrollHandler>(hit)) {
    Send<ScrollHandler>(target, [&](auto& h) { h.OnScroll(e); });
  }
  return hit != nullptr;
}

bool UiSystem::TextInput(std::string_view utf8) {
  InputField* f = focused_.get();
  if (!f) return false;
  f->InsertText(utf8);
  return true;
}

bool UiSystem::KeyDown(UiKey key) {
  if (key == UiKey::Tab || key == UiKey::BackTab) {
    InputField* next = NextField(key == UiKey::Tab ? 1 : -1);
    if (!next) return focused_.get() != nullptr;
    next->ActivateInputField();
    return true;
  }
  if (InputField* f = focused_.get()) {
    const bool submits = key == UiKey::Enter && !f->multiLine;
    Ref<Button> submit = f->submitButton;
    f->HandleKey(key);
    if (Button* b = submit.get(); submits && b && b->gameObject().activeInHierarchy()) b->Press();
    return true;
  }
  if (key != UiKey::Escape) return false;
  Button* b = CancelButton();
  if (!b) return false;
  b->Press();
  return true;
}

Button* UiSystem::CancelButton() {
  UpdateLayout();
  Button* found = nullptr;
  Rect rect;
  // No early exit: the list runs back to front, so the last match is the one drawn on top.
  for (const UiElement& e : CollectElements()) {
    auto* b = e.object->GetComponent<Button>();
    if (!b || !b->cancel || !e.interactable || !e.blocksRaycasts || e.alpha <= 0.f || !b->IsInteractable()) continue;
    found = b;
    rect = e.rect;
  }
  if (!found) return nullptr;
  // The hit may be the button or a child such as its label; anything else at the centre covers it,
  // and there is no cancel button.
  GameObject* hit = Raycast(CanvasToScreen(rect.center()));
  return IsSelfOrAncestor(&found->gameObject(), hit) ? found : nullptr;
}

InputField* UiSystem::NextField(int direction) {
  UpdateLayout();
  std::vector<InputField*> fields;
  for (const UiElement& e : CollectElements()) {
    auto* f = e.object->GetComponent<InputField>();
    if (!f || !e.interactable || !e.blocksRaycasts || e.alpha <= 0.f || !f->IsInteractable()) continue;
    if (std::find(fields.begin(), fields.end(), f) != fields.end()) continue;
    // a field under a panel or another screen is not in view
    if (!IsSelfOrAncestor(&f->gameObject(), Raycast(CanvasToScreen(e.rect.center())))) continue;
    fields.push_back(f);
  }
  if (fields.empty()) return nullptr;
  const auto at = std::find(fields.begin(), fields.end(), focused_.get());
  const int n = static_cast<int>(fields.size());
  if (at == fields.end()) return direction > 0 ? fields.front() : fields.back();
  return fields[static_cast<size_t>(((at - fields.begin()) + direction + n) % n)];
}

// The new focus is stored before either callback, so both see it through focusedField. Setting the
// same field again does nothing.
void UiSystem::SetFocus(InputField* field) {
  InputField* old = focused_.get();
  if (old == field) return;
  focused_.Reset(field);
  if (old) old->OnFocusLost();
  if (field) field->OnFocusGained();
}

}  // namespace zv::ui
