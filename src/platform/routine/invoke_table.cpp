/*
 * Keeps a flat list of named calls with nanosecond due times and runs the ones that have fallen
 * due whenever RunDue is called. Cancelling only flags an entry; RunDue, which works by index into
 * the same list, erases the flagged ones after its last call. A call is also dropped once its
 * `alive` token has expired, so a callback does not outlive what that token stands for.
 */
#include "platform/routine/invoke_table.h"

#include <algorithm>
#include <cmath>

#include "platform/time/time.h"

namespace zv {

namespace {
int64_t ToNs(double s) { return static_cast<int64_t>(std::llround(s * 1e9)); }
}  // namespace

void InvokeTable::Invoke(const void* owner, std::weak_ptr<const void> alive, std::string name, double delay,
                         std::function<void()> fn) {
  // A negative delay counts as zero. Even then nothing runs here: the call waits for RunDue.
  entries_.push_back({++seq_, owner, std::move(alive), std::move(name), time_.timeNs() + ToNs(std::max(0.0, delay)),
                      0, std::move(fn)});
}

bool InvokeTable::InvokeRepeating(const void* owner, std::weak_ptr<const void> alive, std::string name,
                                  double delay, double rate, std::function<void()> fn) {
  // Written as a negated test so that NaN is refused too.
  if (!(rate > 0.0)) return false;
  entries_.push_back({++seq_, owner, std::move(alive), std::move(name), time_.timeNs() + ToNs(std::max(0.0, delay)),
                      ToNs(rate), std::move(fn)});
  return true;
}

void InvokeTable::Cancel(const void* owner, const std::string& name) {
  for (auto& e : entries_) {
    if (e.owner == owner && e.name == name) e.cancelled = true;
  }
}

void InvokeTable::CancelAll(const void* owner) {
  for (auto& e : entries_) {
    if (e.owner == owner) e.cancelled = true;
  }
}

bool InvokeTable::IsInvoking(const void* owner, const std::string& name) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return !e.cancelled && e.owner == owner && e.name == name && !e.alive.expired();
  });
}

bool InvokeTable::IsInvoking(const void* owner) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return !e.cancelled && e.owner == owner && !e.alive.expired(); });
}

void InvokeTable::RunDue() {
  const int64_t now = time_.timeNs();
  // A heap of the due calls by (due time, scheduling order); calls scheduled while these
  // run wait for a later frame. Indices, not pointers: a call may grow the table.
  using Key = std::pair<std::pair<int64_t, uint64_t>, size_t>;
  std::vector<Key> heap;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (!e.cancelled && e.dueNs <= now) heap.push_back({{e.dueNs, e.seq}, i});
  }
  // Standard heaps keep the largest element on top; the reversed comparison puts the earliest due
  // time there, and the lowest seq among equals.
  auto later = [](const Key& a, const Key& b) { return a.first > b.first; };
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const size_t i = heap.back().second;
    heap.pop_back();
    Entry& e = entries_[i];
    if (e.cancelled) continue;
    if (e.alive.expired()) {
      e.cancelled = true;
      continue;
    }
    if (e.rateNs > 0) {
      // Missed repeats are caught up one by one, in turn with other calls: due at 1.0 s with rate
      // 0.1 and now 1.25, it runs for 1.0, 1.1 and 1.2, then stays due at 1.3.
      e.dueNs += e.rateNs;
      if (e.dueNs <= now) {
        heap.push_back({{e.dueNs, e.seq}, i});
        std::push_heap(heap.begin(), heap.end(), later);
      }
    } else {
      // Flagged before the call, so inside it IsInvoking no longer counts this entry.
      e.cancelled = true;
    }
    std::function<void()> fn = e.fn;  // `e` may move if the call schedules more
    fn();
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.cancelled; }),
                 entries_.end());
}

}  // namespace zv
