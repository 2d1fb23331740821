#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace zv {

class App;
class GameObject;
class Scene;
class Transform;
class Collider;
class ReferenceCheck;
struct Collision;

// A behaviour attached to a scene object. The scene calls, in this order of a life:
// Awake (when the object is first active), OnEnable, Start (before the first update),
// Update / FixedUpdate / LateUpdate while active and enabled, OnDisable, OnDestroy.
class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;
  App& app() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const { return enabled_ && onEnableCalled_ && !destroyed_; }
  bool destroyed() const { return destroyed_; }
  const LifeToken& lifeToken() const { return token_; }

  template <class T>
  T* GetComponent() const;

  // Routines run until they end, are stopped, or this component is disabled, its
  // object deactivated or removed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId& id);
  void StopAllRoutines();
  bool IsRunning(RoutineId id) const;

  // Named calls; they outlive disabling but not removal.
  void Invoke(std::string name, double delay, std::function<void()> fn);
  void InvokeRepeating(std::string name, double delay, double rate, std::function<void()> fn);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;
  bool IsInvoking() const;

 protected:
  virtual void Awake() {}
  virtual void Start() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  // The defaults do nothing and say so, so the scene stops calling them.
  virtual void Update() { emptyHooks_ |= kUpdateHook; }
  virtual void FixedUpdate() { emptyHooks_ |= kFixedUpdateHook; }
  virtual void LateUpdate() { emptyHooks_ |= kLateUpdateHook; }
  virtual void OnDestroy() {}

 public:
  // Physics notifications, delivered after each fixed step. The defaults mark themselves
  // unused, so contacts nobody listens to are not prepared again.
  virtual void OnCollisionEnter(const Collision&) { emptyContactHooks_ |= kCollisionEnter; }
  virtual void OnCollisionStay(const Collision&) { emptyContactHooks_ |= kCollisionStay; }
  virtual void OnCollisionExit(const Collision&) { emptyContactHooks_ |= kCollisionExit; }
  virtual void OnTriggerEnter(Collider&) { emptyContactHooks_ |= kTriggerEnter; }
  virtual void OnTriggerStay(Collider&) { emptyContactHooks_ |= kTriggerStay; }
  virtual void OnTriggerExit(Collider&) { emptyContactHooks_ |= kTriggerExit; }
  static constexpr uint8_t kCollisionEnter = 1, kCollisionStay = 2, kCollisionExit = 4, kTriggerEnter = 8,
                           kTriggerStay = 16, kTriggerExit = 32;
  // False once the notification `hook` (one of the k... above) is known to do nothing here.
  bool MayHear(uint8_t hook) const { return !(emptyContactHooks_ & hook); }

  // The references a builder must set; checked once when the scene or template is built.
  virtual void DeclareReferences(ReferenceCheck&) const {}

 private:
  friend class GameObject;
  friend class Scene;
  void CallAwake();
  void CallEnable();
  void CallDisable();
  void NoteLiveness();
  static constexpr uint8_t kUpdateHook = 1, kFixedUpdateHook = 2, kLateUpdateHook = 4;

  GameObject* owner_ = nullptr;
  LifeToken token_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool onEnableCalled_ = false;  // between OnEnable and OnDisable
  bool started_ = false;
  bool destroyed_ = false;
  size_t slot_ = 0;                // its place in its scene's list
  uint8_t emptyHooks_ = 0;         // the per-frame calls this class leaves to the defaults
  uint8_t emptyContactHooks_ = 0;  // and the physics notifications
};

}  // namespace zv

// Component::GetComponent needs the whole GameObject.
#include "platform/core/game_object.h"
