#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>

namespace zv::realtime {

// Wrong room passwords per player in a sliding minute, so a locked room cannot be
// guessed at the message rate. Keyed by the player's identity, not the connection, so
// a reconnect does not start a fresh count.
class PasswordTries {
 public:
  PasswordTries(size_t perWindow, double window) : perWindow_(perWindow), window_(window) {}

  // False while the player has used up the window's tries.
  bool MayTry(const std::string& player, double now) const {
    auto it = tries_.find(player);
    return it == tries_.end() || now - it->second.since >= window_ || it->second.count < perWindow_;
  }
  void CountWrong(const std::string& player, double now) {
    Entry& e = tries_[player];
    if (e.count == 0 || now - e.since >= window_) e = {now, 0};
    ++e.count;
  }
  // Forgets windows that have run out; the map holds only players who guessed lately.
  void Prune(double now) {
    std::erase_if(tries_, [&](const auto& kv) { return now - kv.second.since >= window_; });
  }
  size_t size() const { return tries_.size(); }

 private:
  struct Entry {
    double since = 0;
    size_t count = 0;
  };
  size_t perWindow_;
  double window_;
  std::unordered_map<std::string, Entry> tries_;
};

}  // namespace zv::realtime
