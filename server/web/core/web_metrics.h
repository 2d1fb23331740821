// What the web backend has answered, for its /metrics page: requests by endpoint and status,
// how long they took, and what waits now. Recorded from every thread without a lock.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zv::web {

class WebMetrics {
 public:
  // Upper bounds of the latency buckets, in seconds: a read answers in about a millisecond,
  // a login's hash in tens, a request stuck behind a frozen database in seconds.
  static constexpr std::array<double, 13> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                      0.25,  0.5,    1.0,   2.5,  5.0,   10.0};
  // The statuses the server answers with; any other is counted as "other".
  static constexpr std::array<int, 13> kStatuses = {200, 400, 403, 404, 405, 411, 413, 414, 429, 431, 500, 503, 504};

  // `endpoints` are the files served under the services path; anything else is "other".
  explicit WebMetrics(const std::vector<std::string>& endpoints);

  void Record(std::string_view endpoint, int status, std::chrono::microseconds elapsed);

  // What is going on now, read when the page is asked for.
  struct Now {
    size_t openConnections = 0;
    std::vector<std::pair<std::string, size_t>> queued;  // per work lane
  };
  std::string Render(const Now& now) const;

 private:
  struct Slot {
    std::array<std::atomic<uint64_t>, kStatuses.size() + 1> byStatus{};
    std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};  // the last is +Inf
    std::atomic<uint64_t> micros{0};
  };
  Slot& SlotOf(std::string_view endpoint);

  std::unordered_map<std::string, std::unique_ptr<Slot>> slots_;  // fixed after construction
  Slot other_;
};

}  // namespace zv::web
