#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace zv::realtime {

// What each client address keeps stored in rooms (cached events, buffered calls,
// objects). Rooms outlive their members, so per-room caps alone do not bound the server;
// this does, per address.
class Ledger {
 public:
  explicit Ledger(size_t perOrigin) : perOrigin_(perOrigin) {}

  bool Charge(uint32_t origin, size_t bytes) {
    size_t& used = used_[origin];
    if (used + bytes > perOrigin_) {
      if (used == 0) used_.erase(origin);
      return false;
    }
    used += bytes;
    total_ += bytes;
    return true;
  }
  void Release(uint32_t origin, size_t bytes) {
    auto it = used_.find(origin);
    if (it == used_.end()) return;
    size_t n = bytes < it->second ? bytes : it->second;
    it->second -= n;
    total_ -= n;
    if (it->second == 0) used_.erase(it);
  }
  size_t Used(uint32_t origin) const {
    auto it = used_.find(origin);
    return it == used_.end() ? 0 : it->second;
  }
  size_t total() const { return total_; }

 private:
  size_t perOrigin_;
  size_t total_ = 0;
  std::unordered_map<uint32_t, size_t> used_;
};

}  // namespace zv::realtime
