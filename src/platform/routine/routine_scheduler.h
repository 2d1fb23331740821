#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace zv {

class Time;

struct RoutineEntry {
  uint64_t id = 0;
  const void* owner = nullptr;            // the component that started it
  std::weak_ptr<const void> ownerAlive;   // its life token
  Routine root;
  std::coroutine_handle<Routine::promise_type> current;  // innermost suspended routine
  RoutineWait wait;
  bool finished = false;
  bool stopped = false;
};

// Runs every routine of one app on that app's clock.
class RoutineScheduler {
 public:
  // Told when a routine ends by an exception: its owner (still alive) and the error text.
  using ErrorHandler = std::function<void(const void* owner, std::string_view error)>;

  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine up to its first wait; returns 0 if it finished at once.
  RoutineId Start(const void* owner, std::weak_ptr<const void> ownerAlive, Routine routine);
  void Stop(RoutineId id);
  void StopAll(const void* owner);
  bool IsRunning(RoutineId id) const;
  size_t count() const;
  void SetErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

  // Resumes the routines whose waits are over (everything but end-of-frame waits).
  void RunDue();
  void RunEndOfFrame();

 private:
  void Run(bool endOfFrame);
  bool Due(const RoutineEntry& e, bool endOfFrame) const;
  void Resume(RoutineEntry& e);
  void Compact();
  void ReportError(const RoutineEntry& e);

  const Time& time_;
  ErrorHandler onError_;
  std::vector<std::unique_ptr<RoutineEntry>> entries_;
  uint64_t nextId_ = 1;
  int depth_ = 0;  // > 0 while resuming: removals wait until the outermost run ends
};

}  // namespace zv
