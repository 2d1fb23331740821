#pragma once
// Open connections per client address and in all. Near the total, a new connection makes
// room by closing the one that has waited longest for a request (idle between requests,
// or its header still unfinished): a crowd of sockets that send nothing cannot hold the
// server, while every request being served keeps its connection.
#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zv::web {

// A connection that can be asked to close; it does so on its own thread, and only when
// it is still waiting for a request by then (else it goes to the back of the order).
class Evictable {
 public:
  virtual ~Evictable() = default;
  virtual void Evict() = 0;
};

class ConnectionLimits {
  struct Waiter;

 public:
  // Above `total` times this, each admission closes the longest-waiting connection.
  static constexpr double kEvictFrom = 0.9;
  ConnectionLimits(size_t total, size_t perAddress);

  // A connection's place in the waiting order; belongs to one connection.
  class Place {
   public:
    ~Place();

   private:
    friend class ConnectionLimits;
    explicit Place(ConnectionLimits& limits) : limits_(limits) {}
    ConnectionLimits& limits_;
    std::list<Waiter>::iterator at_;
    bool listed_ = false;
  };

  bool TryEnter(const std::string& address);
  void Leave(const std::string& address);
  std::unique_ptr<Place> NewPlace() { return std::unique_ptr<Place>(new Place(*this)); }
  // The connection waits for a request from now on (goes to the back of the order).
  void Waiting(Place& place, std::weak_ptr<Evictable> who);
  size_t open() const;

 private:
  void Unlist(Place& place);

  struct Waiter {
    ConnectionLimits::Place* place;  // unlisted by its destructor, so never dangling here
    std::weak_ptr<Evictable> who;
  };
  mutable std::mutex mutex_;
  size_t total_, perAddress_, evictFrom_;
  size_t open_ = 0;
  std::unordered_map<std::string, size_t> byAddress_;
  std::list<Waiter> waiting_;  // oldest first
};

}  // namespace zv::web
