/*
 * Finds the players and balls inside a viewing cone and shows marks on them for the local player.
 * A routine started in Start rescans at a fixed interval: it gathers colliders in a sphere, keeps
 * those that pass the angle and obstacle tests of Sees, and stores them in visibleTargets.
 * ShowMarks then reads that list, but only on the owning client. Two small components complete it:
 * CustomTarget turns a mark to the camera, and AimWithCamera turns its object to the camera's
 * heading.
 */
#include "weapons/field_of_view.h"

#include <cmath>
#include <limits>

#include "match/field/ball_id.h"
#include "match/hud_manager.h"
#include "match/field/player_id.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"

namespace zv::game {

namespace {
constexpr float kRadToDeg = 57.2957795f;
}

Vec3 FieldOfView::Forward() const {
  const GameObject* a = aim.get();
  return a ? a->transform().forward() : transform().forward();
}

void FieldOfView::Start() { StartRoutine(FindTargetsWithDelay()); }

void FieldOfView::OnDisable() { visibleTargets.clear(); }

Routine FieldOfView::FindTargetsWithDelay() {
  while (true) {
    co_await Wait(kScanInterval);
    FindVisibleTargets();
  }
}

// viewAngle is the full width of the cone, so the offset from the centre line must be below half
// of it: 90 accepts less than 45 degrees to either side. The cheap angle test comes before the
// ray.
bool FieldOfView::Sees(const Vec3& point, float distance) const {
  const Vec3 here = transform().position();
  const Vec3 dir = Normalized(point - here);
  // Rounding can push the dot product just past 1, where acos gives NaN. NaN fails the comparison
  // below, so the angle test would no longer reject anything.
  const float cosine = std::clamp(Dot(Forward(), dir), -1.f, 1.f);
  if (std::acos(cosine) * kRadToDeg >= viewAngle / 2.f) return false;
  // An empty mask means nothing can block the view, so no ray is cast.
  if (obstacleMask == 0) return true;
  return !scene().System<PhysicsWorld>().Raycast(here, dir, distance, obstacleMask, QueryTriggers::Ignore);
}

void FieldOfView::FindVisibleTargets() {
  visibleTargets.clear();
  const Vec3 here = transform().position();
  for (Collider* c : scene().System<PhysicsWorld>().OverlapSphere(here, viewRadius, targetMask)) {
    Transform& t = c->transform();
    const Vec3 p = t.position();
    if (!Sees(p, Distance(here, p))) continue;
    if (self && &t.gameObject() == self.get()) continue;
    if (t.gameObject().GetComponent<PlayerID>() || t.gameObject().GetComponent<BallID>()) {
      visibleTargets.emplace_back(&t.gameObject());
    }
  }
  if (isPlayer && ownerView && ownerView->isMine()) ShowMarks();
}

// With nothing in view it switches off every CustomTarget in the scene, not just those this object
// had switched on.
void FieldOfView::ShowMarks() {
  if (visibleTargets.empty()) {
    for (CustomTarget* mark : scene().FindObjectsOfType<CustomTarget>(true)) mark->gameObject().SetActive(false);
    singleTarget.Reset();
    return;
  }
  if (!isSingleTarget) {
    for (auto& t : visibleTargets) {
      Transform* target = t ? &t->transform() : nullptr;
      if (!target || target->childCount() == 0) continue;
      // The mark is expected to be the target's last child, so adding children after it would
      // switch on the wrong object.
      target->GetChild(target->childCount() - 1)->gameObject().SetActive(true);
    }
    return;
  }
  // One indicator on the nearest target while several are in view.
  GameObject* nearest = nullptr;
  float best = std::numeric_limits<float>::infinity();
  const Vec3 here = transform().position();
  for (auto& t : visibleTargets) {
    if (!t) continue;
    const Vec3 d = t->transform().position() - here;
    // Squared distances rank the same as real ones and save the square root.
    const float sq = Dot(d, d);
    if (sq < best) {
      best = sq;
      nearest = t.get();
    }
  }
  singleTarget.Reset(nearest);
  if (HUDBar* bar = nearest ? nearest->GetComponent<HUDBar>() : nullptr) bar->HudInfo.Hide = false;
}

void CustomTarget::LateUpdate() {
  Camera* cam = MainCamera(scene());
  if (!cam) return;
  transform().LookAt(cam->transform().position());
}

void AimWithCamera::LateUpdate() {
  const net::NetworkView* view = gameObject().GetComponentInParent<net::NetworkView>();
  if (!view || !view->isMine()) return;
  Camera* cam = MainCamera(scene());
  if (!cam) return;
  const Vec3 f = cam->transform().forward();
  // Dropping the height leaves the heading alone, so looking up or down doesn't tilt the object.
  const Vec3 flat{f.x, 0.f, f.z};
  // A camera pointing straight up or down has no heading to normalize, so the last rotation is
  // kept.
  if (Magnitude(flat) < 1e-4f) return;
  transform().SetRotation(LookRotation(Normalized(flat)));
}

}  // namespace zv::game
