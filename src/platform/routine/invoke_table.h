#pragma once
// Delayed and repeated calls of a method by name, cancellable by name:
//   Invoke("DisableBlock", 5.0, [this] { DisableBlock(); });
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {

class Time;

class InvokeTable {
 public:
  explicit InvokeTable(const Time& time) : time_(time) {}

  void Invoke(const void* owner, std::weak_ptr<const void> alive, std::string name, double delay,
              std::function<void()> fn);
  // rate <= 0 is refused (it would never end within a frame): returns false.
  bool InvokeRepeating(const void* owner, std::weak_ptr<const void> alive, std::string name, double delay,
                       double rate, std::function<void()> fn);
  void Cancel(const void* owner, const std::string& name);
  void CancelAll(const void* owner);
  bool IsInvoking(const void* owner, const std::string& name) const;
  bool IsInvoking(const void* owner) const;

  // Runs every call that is due, in order of due time, then of scheduling.
  void RunDue();

 private:
  struct Entry {
    uint64_t seq;
    const void* owner;
    std::weak_ptr<const void> alive;
    std::string name;
    int64_t dueNs;
    int64_t rateNs;  // 0: once
    std::function<void()> fn;
    bool cancelled = false;
  };
  const Time& time_;
  std::vector<Entry> entries_;
  uint64_t seq_ = 0;
};

}  // namespace zv
