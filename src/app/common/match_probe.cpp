#include "app/common/match_probe.h"

#include <cmath>

#include "match/field/match_view.h"
#include "platform/core/app.h"
#include "platform/input/orbit_camera.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace zv::client {

std::optional<MatchSight> LookAtMatch(App& app) {
  AppScope scope(app);
  game::MatchView* match = game::MatchView::Instance();
  GameObject* me = match ? match->localPlayer() : nullptr;
  OrbitCamera* rig = match ? match->orbitCamera() : nullptr;
  if (!me || !rig) return std::nullopt;
  MatchSight s;
  s.character = me->transform().position();
  s.camera = rig->transform().position();
  s.cameraForward = rig->transform().forward();
  return s;
}

ui::Button* SlotButton(App& app, int slot) {
  AppScope scope(app);
  game::MatchView* match = game::MatchView::Instance();
  GameObject* panel = match ? match->weaponPanel() : nullptr;
  if (!panel) return nullptr;
  const std::string slotName = "Slot" + std::to_string(slot);
  const ui::RectTransform* at = nullptr;
  for (int i = 0; i < panel->transform().childCount(); ++i) {
    GameObject& child = panel->transform().GetChild(i)->gameObject();
    if (child.name() == slotName) at = child.GetComponent<ui::RectTransform>();
  }
  if (!at) return nullptr;
  // The slot's button is the shown one whose centre is the slot's.
  for (int i = 0; i < panel->transform().childCount(); ++i) {
    GameObject& child = panel->transform().GetChild(i)->gameObject();
    auto* b = child.GetComponent<ui::Button>();
    auto* r = child.GetComponent<ui::RectTransform>();
    if (!b || !r || !child.activeInHierarchy()) continue;
    const Vec2 d = r->worldRect().center() - at->worldRect().center();
    if (std::abs(d.x) < 1.f && std::abs(d.y) < 1.f) return b;
  }
  return nullptr;
}

std::string SlotKey(App& app, int slot) {
  ui::Button* b = SlotButton(app, slot);
  for (int i = 0; b && i < b->transform().childCount(); ++i) {
    GameObject& child = b->transform().GetChild(i)->gameObject();
    if (child.name() != "Key" || !child.activeInHierarchy()) continue;
    if (auto* t = child.GetComponentInChildren<ui::Text>(true)) return t->text;
  }
  return {};
}

}  // namespace zv::client
