#pragma once
// Step-wise routines as C++20 coroutines, resumed by the app's frame loop:
//   Routine Blink() { for (;;) { co_await Wait(0.5); Toggle(); } }
//   StartRoutine(Blink());
// A routine may co_await another Routine; it then goes on when that one ends.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace zv {

class RoutineScheduler;
struct RoutineEntry;

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Until };
  Kind kind = Kind::None;
  int64_t untilNs = 0;     // Seconds / RealSeconds deadline on the app clock
  uint64_t afterFrame = 0;  // never resume in the frame that suspended
  std::function<bool()> until;
  bool armed = false;  // deadline made absolute by the scheduler
};

class Routine {
 public:
  struct promise_type {
    RoutineEntry* entry = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  Handle handle() const { return h_; }

  // Awaiting a nested routine: it runs at once, inside the caller's entry.
  bool await_ready() const noexcept { return done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
  void await_resume() const;

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Identifies a started routine, so that it can be stopped; zero means none.
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const RoutineId&) const = default;
};

namespace detail {
void SetWait(std::coroutine_handle<Routine::promise_type> h, RoutineWait wait);
}

// Base of the simple awaitables: records the wait on the routine's entry.
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) { detail::SetWait(h, std::move(wait)); }
  void await_resume() const noexcept {}
};

// Wakes on the first frame whose (scaled) time is at or after now + seconds, never
// in the frame that asked.
WaitAwaiter Wait(double seconds);
// The same on the unscaled clock.
WaitAwaiter WaitRealtime(double seconds);
WaitAwaiter NextFrame();
// Wakes after the late updates of this frame.
WaitAwaiter EndOfFrame();
// Wakes on the first frame (from the next one) at which pred() is true.
WaitAwaiter Until(std::function<bool()> pred);
WaitAwaiter While(std::function<bool()> pred);

}  // namespace zv
