#include "platform/core/scene.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/core/app.h"
#include "platform/core/check.h"
#include "platform/core/reference_check.h"

namespace zv {

namespace {
// Lists parents before children. Callers work on this copy, so they can change the tree without
// disturbing the walk.
void CollectSubtree(GameObject* obj, std::vector<GameObject*>& out) {
  out.push_back(obj);
  for (Transform* child : obj->transform().children()) CollectSubtree(&child->gameObject(), out);
}
}  // namespace

Scene::Scene(App& app, std::string name) : app_(app), name_(std::move(name)) {}

Scene::~Scene() {
  // Objects go first because RemoveNow still reports each one to the systems.
  Clear();
  systems_.clear();
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
  auto obj = std::make_unique<GameObject>(*this, std::move(name), app_.NextObjectId());
  GameObject* raw = obj.get();
  raw->order_ = nextOrder_++;
  objects_.push_back(std::move(obj));
  IndexTag(raw);
  if (parent) raw->transform().SetParent(&parent->transform(), false);
  return raw;
}

GameObject* Scene::Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                               GameObject* parent, const std::function<void(GameObject&)>& configure) {
  const TemplateBuilder* builder = app_.FindTemplate(templateName);
  if (!builder) return nullptr;
  // Constructions nest: when a builder instantiates another template, the inner EndConstruction
  // only lowers the depth, and nothing wakes until the outermost one closes.
  BeginConstruction();
  GameObject* obj = CreateObject(templateName, parent);
  (*builder)(*obj);
  // Placed after the builder, so this overrides a position the builder set, and before configure,
  // which can still change it.
  obj->transform().SetPositionAndRotation(position, rotation);
  if (configure) configure(*obj);
  EndConstruction();
  // Inside a scene's build the builder may still set references: the scene checks them.
  if (!constructing()) ValidateReferences(obj);
  return obj;
}

namespace {
// One component's missing references, each a failed check (so a debug build stops at the first).
size_t ReportMissing(const Component& c) {
  ReferenceCheck refs;
  c.DeclareReferences(refs);
  for (const std::string& name : refs.missing()) {
    ::zv::detail::CheckFailed("reference set", Describe(&c), "reference '" + name + "' is not set by its builder",
                              __FILE__, __LINE__, ZV_CHECKS_FATAL);
  }
  return refs.missing().size();
}
}  // namespace

size_t Scene::ValidateReferences(GameObject* root) {
  size_t missing = 0;
  if (root) {
    std::vector<GameObject*> subtree;
    CollectSubtree(root, subtree);
    for (GameObject* obj : subtree) {
      for (auto& c : obj->components()) {
        if (!c->destroyed()) missing += ReportMissing(*c);
      }
    }
    return missing;
  }
  for (Component* c : components_) {
    // Slots of removed components stay null until RunRemovals compacts the list.
    if (c && !c->destroyed()) missing += ReportMissing(*c);
  }
  return missing;
}

void Scene::EndConstruction() {
  // A close without an open construction is ignored.
  if (constructionDepth_ == 0 || --constructionDepth_ > 0) return;
  // Awake then OnEnable, component by component, in the order they were added.
  for (size_t i = 0; i < pendingAwake_.size(); ++i) {
    Component* c = pendingAwake_[i];
    if (!c || c->destroyed() || c->awoken_ || !c->gameObject().activeInHierarchy()) continue;
    c->CallAwake();
    // Awake may have disabled the component or deactivated its object, so both are tested afresh.
    if (c->enabled_ && c->gameObject().activeInHierarchy()) c->CallEnable();
  }
  pendingAwake_.clear();
}

void Scene::Register(Component* c) {
  c->slot_ = components_.size();
  components_.push_back(c);
  slotState_.push_back(0);
  NoteLiveness(*c);
}

void Scene::NoteLiveness(const Component& c) {
  if (c.slot_ >= components_.size() || components_[c.slot_] != &c) return;
  uint8_t& state = slotState_[c.slot_];
  state = c.started_ && c.isActiveAndEnabled() ? state | kLiveSlot : state & ~kLiveSlot;
}

void Scene::Destroy(GameObject* obj, double delay) {
  if (!obj) return;
  if (delay > 0.0) {
    // A delay of 1.5 at time 2 s is due at 3,500,000,000 ns. The entry holds a Ref, so an object
    // removed earlier is dropped when its entry is next looked at.
    int64_t due = app_.time().timeNs() + static_cast<int64_t>(std::llround(delay * 1e9));
    delayedRemovals_.push_back({Ref<GameObject>(obj), due});
    return;
  }
  MarkForRemoval(obj);
}

// The component's routines and named calls stop now, but destroyed_ stays false until Retire, so
// lookups still find it until the removal pass.
void Scene::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  app_.routines().StopAll(c);
  app_.invokes().CancelAll(c);
  // A second entry would outlive the component, which the first one frees.
  if (std::find(pendingComponentRemoval_.begin(), pendingComponentRemoval_.end(), c) ==
      pendingComponentRemoval_.end())
    pendingComponentRemoval_.push_back(c);
}

void Scene::MarkForRemoval(GameObject* obj) {
  if (obj->pendingDestroy_) return;
  // Only the top object is flagged and queued; RemoveNow collects its children when the time
  // comes.
  obj->pendingDestroy_ = true;
  pendingRemoval_.push_back(obj);
  // A doomed object's routines and calls stop now, not at the end of the frame.
  std::vector<GameObject*> subtree;
  CollectSubtree(obj, subtree);
  for (GameObject* o : subtree) {
    for (auto& c : o->components_) {
      app_.routines().StopAll(c.get());
      app_.invokes().CancelAll(c.get());
    }
  }
}

void Scene::DestroyImmediate(GameObject* obj) {
  if (obj) RemoveNow(obj);
}

template <class Dead>
void Scene::ForgetHits(Dead&& dead) {
  for (auto& [type, h] : typeHits_) {
    h.hits.erase(std::remove_if(h.hits.begin(), h.hits.end(), [&](const TypeHit& hit) { return dead(hit.component); }),
                 h.hits.end());
  }
}

void Scene::RemoveNow(GameObject* obj) {
  Ref<GameObject> guard(obj);
  if (obj->activeInHierarchy()) {
    // Switching the subtree off runs OnDisable and stops its routines.
    obj->activeSelf_ = false;
    obj->ApplyActivation(false);
  }
  if (!guard) return;  // removed by its own callbacks
  std::vector<GameObject*> subtree;
  CollectSubtree(obj, subtree);
  for (GameObject* o : subtree) {
    for (size_t i = 0; i < o->components_.size(); ++i) Retire(o->components_[i].get());
  }
  for (auto& [key, sys] : systems_) {
    for (GameObject* o : subtree) sys->OnObjectRemoved(*o);
  }
  std::unordered_set<const Component*> deadComponents;
  std::unordered_set<const GameObject*> deadObjects;
  for (GameObject* o : subtree) {
    deadObjects.insert(o);
    o->token_.Expire();
    for (auto& c : o->components_) {
      c->token_.Expire();
      deadComponents.insert(c.get());
    }
  }
  for (Component*& c : components_) {
    if (c && deadComponents.count(c)) c = nullptr;
  }
  auto isDead = [&](Component* c) { return c && deadComponents.count(c); };
  ForgetHits(isDead);
  for (GameObject* o : subtree) UnindexTag(o);
  std::replace_if(pendingStart_.begin(), pendingStart_.end(), isDead, nullptr);
  std::replace_if(pendingAwake_.begin(), pendingAwake_.end(), isDead, nullptr);
  pendingComponentRemoval_.erase(
      std::remove_if(pendingComponentRemoval_.begin(), pendingComponentRemoval_.end(), isDead),
      pendingComponentRemoval_.end());
  obj->transform().DetachFromParent();
  // Children first would leave parents pointing at freed transforms: unlink the whole subtree.
  std::vector<std::unique_ptr<GameObject>> doomed;
  for (auto& o : objects_) {
    if (o && deadObjects.count(o.get())) doomed.push_back(std::move(o));
  }
  objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
  for (auto& o : doomed) o->transform_.children_.clear();
  doomed.clear();
}

void Scene::Retire(Component* c) {
  if (c->destroyed_) return;
  c->CallDisable();
  const bool awoken = c->awoken_;
  c->destroyed_ = true;
  NoteLiveness(*c);
  if (awoken) c->OnDestroy();
  app_.routines().StopAll(c);
  app_.invokes().CancelAll(c);
}

void Scene::RemoveComponentNow(Component* c) {
  if (c->destroyed_) return;
  Retire(c);
  c->token_.Expire();
  std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
  ForgetHits([c](Component* hit) { return hit == c; });
  std::replace(pendingStart_.begin(), pendingStart_.end(), c, static_cast<Component*>(nullptr));
  std::replace(pendingAwake_.begin(), pendingAwake_.end(), c, static_cast<Component*>(nullptr));
  auto& list = c->owner_->components_;
  list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
}

GameObject* Scene::Find(const std::string& name) const {
  for (auto& o : objects_) {
    if (o->name() == name && o->activeInHierarchy() && !o->pendingDestroy_) return o.get();
  }
  return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return out;
  for (GameObject* o : it->second) {
    if (o->activeInHierarchy() && !o->pendingDestroy_) out.push_back(o);
  }
  return out;
}

void Scene::IndexTag(GameObject* obj) {
  auto& list = tagged_[obj->tag_];
  auto at = std::lower_bound(list.begin(), list.end(), obj->order_,
                             [](const GameObject* o, uint64_t order) { return o->order_ < order; });
  list.insert(at, obj);
  obj->tagIndexed_ = true;
}

void Scene::UnindexTag(GameObject* obj) {
  if (!obj->tagIndexed_) return;
  obj->tagIndexed_ = false;
  auto it = tagged_.find(obj->tag_);
  if (it == tagged_.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), obj), list.end());
  if (list.empty()) tagged_.erase(it);
}


GameObject* Scene::FindWithTag(const std::string& tag) const {
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> Scene::rootObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_) {
    if (!o->transform().parent()) out.push_back(o.get());
  }
  return out;
}

size_t Scene::componentCount() const {
  // Counts occupied slots only, since the list also holds nulls.
  return static_cast<size_t>(std::count_if(components_.begin(), components_.end(), [](Component* c) { return c; }));
}

template <class F>
void Scene::ForEachLive(uint8_t hook, F&& f) {
  // Components added during the pass wait for the next frame.
  const size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    if ((slotState_[i] & (kLiveSlot | hook)) != kLiveSlot) continue;
    Component* c = components_[i];
    if (!c) continue;
    if (c->emptyHooks_ & hook) {
      slotState_[i] |= c->emptyHooks_;
      continue;
    }
    if (c->started_ && c->isActiveAndEnabled()) f(*c);
  }
}

void Scene::RunStarts() {
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    NoteLiveness(*c);
    c->Start();
  }
  pendingStart_.clear();
}

void Scene::RunUpdates() {
  ForEachLive(Component::kUpdateHook, [](Component& c) { c.Update(); });
}

void Scene::RunFixedUpdates() {
  ForEachLive(Component::kFixedUpdateHook, [](Component& c) { c.FixedUpdate(); });
}

void Scene::RunSystemsFixedStep(double dt) {
  // Indexed because a step may create another system through System(), which can reallocate the
  // list.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->FixedStep(dt);
}

void Scene::RunLateUpdates() {
  ForEachLive(Component::kLateUpdateHook, [](Component& c) { c.LateUpdate(); });
}

void Scene::RunSystemsFrameEnd() {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->FrameEnd();
}

void Scene::RunRemovals() {
  const int64_t now = app_.time().timeNs();
  for (size_t i = 0; i < delayedRemovals_.size();) {
    auto& d = delayedRemovals_[i];
    if (!d.obj) {
      delayedRemovals_.erase(delayedRemovals_.begin() + static_cast<long>(i));
    } else if (d.dueNs <= now) {
      GameObject* o = d.obj.get();
      delayedRemovals_.erase(delayedRemovals_.begin() + static_cast<long>(i));
      MarkForRemoval(o);
    } else {
      ++i;
    }
  }
  // OnDestroy may remove more: keep going until nothing is left.
  while (!pendingComponentRemoval_.empty() || !pendingRemoval_.empty()) {
    auto comps = std::move(pendingComponentRemoval_);
    pendingComponentRemoval_.clear();
    for (Component* c : comps) RemoveComponentNow(c);
    std::vector<Ref<GameObject>> objs;
    for (GameObject* o : pendingRemoval_) objs.emplace_back(o);
    pendingRemoval_.clear();
    for (auto& o : objs) {
      if (o) RemoveNow(o.get());
    }
  }
  if (components_.size() > 64 && componentCount() * 2 < components_.size()) {
    size_t kept = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
      if (!components_[i]) continue;
      components_[kept] = components_[i];
      components_[kept]->slot_ = kept;
      slotState_[kept] = slotState_[i];
      ++kept;
    }
    components_.resize(kept);
    slotState_.resize(kept);
    typeHits_.clear();  // their scan positions named places in the old list
  }
}

void Scene::Clear() {
  if (clearing_) return;
  clearing_ = true;
  pendingRemoval_.clear();
  delayedRemovals_.clear();
  for (;;) {
    auto roots = rootObjects();
    if (roots.empty()) break;
    std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
    for (auto& r : refs) {
      if (r) RemoveNow(r.get());
    }
  }
  components_.clear();
  slotState_.clear();
  typeHits_.clear();
  pendingStart_.clear();
  pendingAwake_.clear();
  pendingComponentRemoval_.clear();
  instances_.clear();
  clearing_ = false;
}

void Scene::MoveObjectTo(GameObject* obj, Scene& target) {
  if (!obj || &target == this || obj->transform().parent()) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(obj, subtree);
  std::unordered_set<const GameObject*> moving(subtree.begin(), subtree.end());
  for (auto& o : objects_) {
    if (o && moving.count(o.get())) {
      UnindexTag(o.get());
      o->scene_ = &target;
      o->order_ = target.nextOrder_++;
      target.IndexTag(o.get());
      target.objects_.push_back(std::move(o));
    }
  }
  objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
  for (Component*& c : components_) {
    if (c && moving.count(&c->gameObject())) {
      target.Register(c);
      if (!c->started_ && c->onEnableCalled_) target.pendingStart_.push_back(c);
      c = nullptr;
    }
  }
  std::replace_if(pendingStart_.begin(), pendingStart_.end(),
                  [&](Component* c) { return c && moving.count(&c->gameObject()); }, nullptr);
  // Those components left this scene: its list holds nulls where they were.
  ForgetHits([&](Component* c) { return moving.count(&c->gameObject()) > 0; });
}

}  // namespace zv
