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
  entries_.push_back({++seq_, owner, std::move(alive), std::move(name), time_.timeNs() + ToNs(std::max(0.0, delay)),
                      0, std::move(fn)});
}

bool InvokeTable::InvokeRepeating(const void* owner, std::weak_ptr<const void> alive, std::string name,
                                  double delay, double rate, std::function<void()> fn) {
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
  for (;;) {
    // The earliest due call; calls scheduled while running wait for their own time.
    Entry* next = nullptr;
    for (auto& e : entries_) {
      if (e.cancelled || e.dueNs > now) continue;
      if (e.alive.expired()) {
        e.cancelled = true;
        continue;
      }
      if (!next || e.dueNs < next->dueNs || (e.dueNs == next->dueNs && e.seq < next->seq)) next = &e;
    }
    if (!next) break;
    std::function<void()> fn = next->fn;
    if (next->rateNs > 0) {
      next->dueNs += next->rateNs;
    } else {
      next->cancelled = true;
    }
    fn();  // may add or cancel entries: `next` is not used past this point
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.cancelled; }),
                 entries_.end());
}

}  // namespace zv
