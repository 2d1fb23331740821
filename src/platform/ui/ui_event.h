#pragma once
// A list of callbacks the game binds to a widget (on click, on value changed, ...).
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace zv::ui {

template <class... Args>
class UiEvent {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  int AddListener(Handler h) {
    handlers_.push_back({++lastId_, std::move(h)});
    return lastId_;
  }
  void RemoveListener(int id) {
    std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { handlers_.clear(); }
  size_t listenerCount() const { return handlers_.size(); }

  // A handler may add or remove listeners, or destroy the widget's object; the call
  // runs over the list as it was when the event fired.
  void Invoke(Args... args) const {
    auto copy = handlers_;
    for (auto& e : copy) e.fn(args...);
  }

 private:
  struct Entry {
    int id;
    Handler fn;
  };
  std::vector<Entry> handlers_;
  int lastId_ = 0;
};

}  // namespace zv::ui
