#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace zv::realtime {

// What each player keeps stored in rooms (cached events, buffered calls, objects), and
// the server's total. Rooms outlive their members, so per-room caps alone do not bound
// the server; this does, per player and in all.
class Ledger {
 public:
  enum class Charged : uint8_t { Ok, PlayerFull, ServerFull };

  Ledger(size_t perPlayer, size_t total) : perPlayer_(perPlayer), cap_(total) {}

  Charged Charge(int64_t player, size_t bytes) {
    if (total_ + bytes > cap_) return Charged::ServerFull;
    size_t& used = used_[player];
    if (used + bytes > perPlayer_) {
      if (used == 0) used_.erase(player);
      return Charged::PlayerFull;
    }
    used += bytes;
    total_ += bytes;
    return Charged::Ok;
  }
  void Release(int64_t player, size_t bytes) {
    auto it = used_.find(player);
    if (it == used_.end()) return;
    size_t n = bytes < it->second ? bytes : it->second;
    it->second -= n;
    total_ -= n;
    if (it->second == 0) used_.erase(it);
  }
  size_t Used(int64_t player) const {
    auto it = used_.find(player);
    return it == used_.end() ? 0 : it->second;
  }
  size_t total() const { return total_; }

 private:
  size_t perPlayer_;
  size_t cap_;
  size_t total_ = 0;
  std::unordered_map<int64_t, size_t> used_;
};

}  // namespace zv::realtime
