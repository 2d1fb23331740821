#include "web/core/connection_limits.h"

#include <algorithm>

namespace zv::web {

namespace {
// Evicted connections leave a moment after the new one came in; this many may overlap.
constexpr size_t kOverlap = 64;
}  // namespace

ConnectionLimits::ConnectionLimits(size_t total, size_t perAddress)
    : total_(std::max<size_t>(1, total)),
      perAddress_(std::max<size_t>(1, perAddress)),
      evictFrom_(static_cast<size_t>(static_cast<double>(total_) * kEvictFrom)) {}

ConnectionLimits::Place::~Place() {
  std::lock_guard lock(limits_.mutex_);
  limits_.Unlist(*this);
}

bool ConnectionLimits::TryEnter(const std::string& address) {
  std::shared_ptr<Evictable> evict;
  {
    std::lock_guard lock(mutex_);
    auto found = byAddress_.find(address);
    if (found != byAddress_.end() && found->second >= perAddress_) return false;
    if (open_ >= evictFrom_) {
      while (!waiting_.empty() && !evict) {
        evict = waiting_.front().who.lock();
        waiting_.front().place->listed_ = false;
        waiting_.pop_front();
      }
    }
    if (open_ >= total_ + (evict ? kOverlap : 0)) return false;
    ++byAddress_[address];
    ++open_;
  }
  if (evict) evict->Evict();
  return true;
}

void ConnectionLimits::Leave(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = byAddress_.find(address);
  if (it != byAddress_.end() && --it->second == 0) byAddress_.erase(it);
  --open_;
}

void ConnectionLimits::Waiting(Place& place, std::weak_ptr<Evictable> who) {
  std::lock_guard lock(mutex_);
  Unlist(place);
  place.at_ = waiting_.insert(waiting_.end(), Waiter{&place, std::move(who)});
  place.listed_ = true;
}

void ConnectionLimits::Unlist(Place& place) {
  if (!place.listed_) return;
  place.listed_ = false;
  waiting_.erase(place.at_);
}

size_t ConnectionLimits::open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace zv::web
