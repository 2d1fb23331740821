/*
 * Owns the started routines and resumes each one when its wait is over, in two kinds of pass: the
 * normal one and the end-of-frame one. Start runs a routine to its first wait, Resume turns that
 * wait into a deadline, and Run later checks it through Due. Stopping or finishing only sets a
 * flag while `depth_` is above zero; Compact destroys the flagged entries afterwards, so a
 * coroutine can stop itself without freeing the frame it is running in.
 */
#include "platform/routine/routine_scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/time/time.h"

namespace zv {

RoutineScheduler::~RoutineScheduler() { entries_.clear(); }

RoutineId RoutineScheduler::Start(const void* owner, std::weak_ptr<const void> ownerAlive, Routine routine) {
  if (!routine.valid() || routine.done()) return {};
  auto e = std::make_unique<RoutineEntry>();
  e->id = nextId_++;
  e->owner = owner;
  e->ownerAlive = std::move(ownerAlive);
  e->root = std::move(routine);
  e->current = e->root.handle();
  e->root.handle().promise().entry = e.get();
  // The entry lives on the heap, so this reference and the promise's pointer survive the list
  // growing when the routine starts others.
  RoutineEntry& ref = *e;
  entries_.push_back(std::move(e));
  Resume(ref);
  if (ref.finished || ref.stopped) {
    if (depth_ == 0) Compact();
    return {};
  }
  return {ref.id};
}

void RoutineScheduler::Stop(RoutineId id) {
  if (!id) return;
  for (auto& e : entries_) {
    if (e->id == id.value) e->stopped = true;
  }
  if (depth_ == 0) Compact();
}

void RoutineScheduler::StopAll(const void* owner) {
  for (auto& e : entries_) {
    if (e->owner == owner) e->stopped = true;
  }
  if (depth_ == 0) Compact();
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
    return e->id == id.value && !e->finished && !e->stopped;
  });
}

size_t RoutineScheduler::count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                           [](const auto& e) { return !e->finished && !e->stopped; }));
}

bool RoutineScheduler::Due(const RoutineEntry& e, bool endOfFrame) const {
  using K = RoutineWait::Kind;
  const RoutineWait& w = e.wait;
  // End-of-frame waits skip the frame check below, so they can wake in the very frame that asked.
  if (w.kind == K::EndOfFrame) return endOfFrame;
  if (endOfFrame) return false;
  // A wait armed in frame 10 is not due before frame 11, even with a zero delay.
  if (time_.frameCount() <= w.afterFrame) return false;
  switch (w.kind) {
    case K::Seconds: return time_.timeNs() >= w.untilNs;
    case K::RealSeconds: return time_.unscaledNs() >= w.untilNs;
    case K::Until: return !w.until || w.until();
    default: return true;
  }
}

void RoutineScheduler::Resume(RoutineEntry& e) {
  ++depth_;
  // Cleared first, so a wait left from the last step cannot be taken for a new one.
  e.wait = {};
  auto h = e.current;
  h.resume();
  --depth_;
  // Only the resume that threw sees an error: a finished entry is never resumed again.
  if (e.root.handle().promise().error) {  // a throwing routine ends, and says why
    e.finished = true;
    ReportError(e);
  }
  if (!e.wait.armed) {
    using K = RoutineWait::Kind;
    // Durations become deadlines here: 0.5 s asked at 2.0 s gives 2500000000 ns.
    if (e.wait.kind == K::Seconds) e.wait.untilNs += time_.timeNs();
    if (e.wait.kind == K::RealSeconds) e.wait.untilNs += time_.unscaledNs();
    e.wait.afterFrame = time_.frameCount();
    e.wait.armed = true;
  }
}

void RoutineScheduler::Run(bool endOfFrame) {
  ++depth_;
  // Routines started during this pass wait for the next one.
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *entries_[i];
    if (e.finished || e.stopped) continue;
    // An expired owner token ends the routine without resuming it, as its code may use the owner.
    if (e.ownerAlive.expired()) {
      e.stopped = true;
      continue;
    }
    if (!Due(e, endOfFrame)) continue;
    Resume(e);
  }
  --depth_;
  if (depth_ == 0) Compact();
}

void RoutineScheduler::ReportError(const RoutineEntry& e) {
  if (!onError_) return;
  std::string text;
  try {
    // Rethrowing is the way to get at the text inside an exception_ptr.
    std::rethrow_exception(e.root.handle().promise().error);
  } catch (const std::exception& ex) {
    text = ex.what();
  } catch (...) {
    text = "an exception that is not a std::exception";
  }
  onError_(e.ownerAlive.expired() ? nullptr : e.owner, text);
}

void RoutineScheduler::RunDue() { Run(false); }
void RoutineScheduler::RunEndOfFrame() { Run(true); }

void RoutineScheduler::Compact() {
  // Destroying a frame can run destructors that stop other routines: collect first.
  std::vector<std::unique_ptr<RoutineEntry>> dead;
  auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                  [](const auto& e) { return !e->finished && !e->stopped; });
  for (auto d = it; d != entries_.end(); ++d) dead.push_back(std::move(*d));
  entries_.erase(it, entries_.end());
  // Keeps a Stop made by one of these destructors from entering Compact again; it only sets flags,
  // and those entries go in a later Compact.
  ++depth_;
  dead.clear();
  --depth_;
}

}  // namespace zv
