#include "platform/core/component.h"

#include "platform/core/app.h"
#include "platform/core/scene.h"

namespace zv {

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
App& Component::app() const { return owner_->scene().app(); }

void Component::NoteLiveness() {
  if (owner_) owner_->scene().NoteLiveness(*this);
}

void Component::SetEnabled(bool on) {
  if (on == enabled_ || destroyed_) return;
  enabled_ = on;
  NoteLiveness();
  if (!awoken_ || !owner_->activeInHierarchy()) return;
  if (on) {
    CallEnable();
  } else {
    CallDisable();
  }
}

void Component::CallAwake() {
  if (awoken_ || destroyed_) return;
  // Set before the call, so a nested activation from inside Awake does not run it twice.
  awoken_ = true;
  Awake();
}

void Component::CallEnable() {
  if (onEnableCalled_ || destroyed_) return;
  onEnableCalled_ = true;
  NoteLiveness();
  OnEnable();
  if (!started_) owner_->scene().QueueStart(this);
}

void Component::CallDisable() {
  if (!onEnableCalled_) return;
  onEnableCalled_ = false;
  NoteLiveness();
  OnDisable();
  app().routines().StopAll(this);
}

RoutineId Component::StartRoutine(Routine routine) {
  if (destroyed_ || !owner_->activeInHierarchy()) return {};
  return app().routines().Start(this, token_.watch(), std::move(routine));
}

void Component::StopRoutine(RoutineId& id) {
  if (id) app().routines().Stop(id);
  id = {};
}

void Component::StopAllRoutines() { app().routines().StopAll(this); }
bool Component::IsRunning(RoutineId id) const { return id && app().routines().IsRunning(id); }

void Component::Invoke(std::string name, double delay, std::function<void()> fn) {
  // Only removal blocks this, so it works on an inactive object, where StartRoutine returns an
  // empty id.
  if (destroyed_) return;
  app().invokes().Invoke(this, token_.watch(), std::move(name), delay, std::move(fn));
}

void Component::InvokeRepeating(std::string name, double delay, double rate, std::function<void()> fn) {
  if (destroyed_) return;
  app().invokes().InvokeRepeating(this, token_.watch(), std::move(name), delay, rate, std::move(fn));
}

void Component::CancelInvoke(const std::string& name) { app().invokes().Cancel(this, name); }
void Component::CancelInvoke() { app().invokes().CancelAll(this); }
bool Component::IsInvoking(const std::string& name) const { return app().invokes().IsInvoking(this, name); }
bool Component::IsInvoking() const { return app().invokes().IsInvoking(this); }

}  // namespace zv
