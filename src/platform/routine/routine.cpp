/*
 * Links nested coroutines into one scheduler entry and builds the waits they suspend on. Control
 * passes straight from parent to child and back, while `entry->current` follows the innermost
 * routine, the one the scheduler has to resume.
 */
#include "platform/routine/routine.h"

#include "platform/routine/routine_scheduler.h"

namespace zv {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& p = h.promise();
  if (p.continuation) {
    // The continuation has lost its promise type, but await_suspend stores only Routine handles
    // there, so the cast back is valid.
    if (p.entry) p.entry->current = std::coroutine_handle<promise_type>::from_address(p.continuation.address());
    return p.continuation;
  }
  if (p.entry) p.entry->finished = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
  auto& child = h_.promise();
  child.entry = parent.promise().entry;
  child.continuation = parent;
  if (child.entry) {
    child.entry->current = h_;
    child.entry->wait = {};
  }
  return h_;
}

void Routine::await_resume() const {
  // Rethrows a child's error inside its parent, so it climbs level by level until caught or until
  // it reaches the root.
  if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
}

namespace detail {
void SetWait(std::coroutine_handle<Routine::promise_type> h, RoutineWait wait) {
  RoutineEntry* e = h.promise().entry;
  if (!e) return;
  e->current = h;
  e->wait = std::move(wait);
}
}  // namespace detail

WaitAwaiter Wait(double seconds) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Seconds;
  // The half is added because the cast truncates toward zero. This is still a duration: Wait(0.5)
  // stores 500000000.
  w.untilNs = static_cast<int64_t>(seconds * 1e9 + (seconds >= 0 ? 0.5 : -0.5));  // made absolute by the scheduler
  return {std::move(w)};
}

WaitAwaiter WaitRealtime(double seconds) {
  WaitAwaiter a = Wait(seconds);
  a.wait.kind = RoutineWait::Kind::RealSeconds;
  return a;
}

WaitAwaiter NextFrame() {
  RoutineWait w;
  w.kind = RoutineWait::Kind::NextFrame;
  return {std::move(w)};
}

WaitAwaiter EndOfFrame() {
  RoutineWait w;
  w.kind = RoutineWait::Kind::EndOfFrame;
  return {std::move(w)};
}

WaitAwaiter Until(std::function<bool()> pred) {
  RoutineWait w;
  w.kind = RoutineWait::Kind::Until;
  w.until = std::move(pred);
  return {std::move(w)};
}

WaitAwaiter While(std::function<bool()> pred) {
  return Until([p = std::move(pred)] { return !p(); });
}

}  // namespace zv
