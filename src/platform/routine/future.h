#pragma once
// A result that arrives later on the main thread (a web reply, a room operation).
// A routine awaits it:  HttpResult r = co_await http.Get(url);
// Other code polls ready() or registers a callback with Then().
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/routine/routine.h"

namespace zv {

template <class T>
class Future;

template <class T>
class Promise {
 public:
  Promise() : state_(std::make_shared<State>()) {}
  Future<T> future() const { return Future<T>(state_); }
  // Called on the main thread only; the first value wins.
  void Set(T value) {
    if (state_->value) return;
    state_->value = std::move(value);
    auto callbacks = std::move(state_->callbacks);
    for (auto& cb : callbacks) cb(*state_->value);
  }
  bool fulfilled() const { return state_->value.has_value(); }

 private:
  friend class Future<T>;
  struct State {
    std::optional<T> value;
    std::vector<std::function<void(const T&)>> callbacks;
  };
  std::shared_ptr<State> state_;
};

template <class T>
class Future {
 public:
  Future() = default;
  bool valid() const { return state_ != nullptr; }
  bool ready() const { return state_ && state_->value.has_value(); }
  const T& get() const { return *state_->value; }
  void Then(std::function<void(const T&)> cb) const {
    if (!state_) return;
    if (state_->value) {
      cb(*state_->value);
    } else {
      state_->callbacks.push_back(std::move(cb));
    }
  }

  bool await_ready() const noexcept { return ready(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    auto s = state_;
    RoutineWait w;
    w.kind = RoutineWait::Kind::Until;
    w.until = [s] { return !s || s->value.has_value(); };
    detail::SetWait(h, std::move(w));
  }
  T await_resume() const { return state_ && state_->value ? *state_->value : T{}; }

 private:
  friend class Promise<T>;
  using State = typename Promise<T>::State;
  explicit Future(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

}  // namespace zv
