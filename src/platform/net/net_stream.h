#pragma once
#include <cstddef>

#include "platform/net/net_types.h"
#include "platform/net/wire/value.h"

namespace zv::net {

// One view's state record: written by its controller, read in the same order by everyone else.
class NetStream {
 public:
  explicit NetStream(bool writing) : writing_(writing) {}
  NetStream(wire::Array values) : writing_(false), values_(std::move(values)) {}

  bool isWriting() const { return writing_; }
  bool isReading() const { return !writing_; }

  void SendNext(wire::Value v) { values_.push_back(std::move(v)); }
  // Null past the end of the record.
  const wire::Value& ReceiveNext() {
    static const wire::Value kNull;  // immutable: the end-of-record marker
    return read_ < values_.size() ? values_[read_++] : kNull;
  }
  // Reads the next value as T; false (and `out` untouched) when it is missing or of another type.
  template <class T>
  bool Receive(T& out) {
    const wire::Value& v = ReceiveNext();
    if (const T* p = v.get<T>()) {
      out = *p;
      return true;
    }
    return false;
  }
  size_t count() const { return values_.size(); }
  wire::Array& values() { return values_; }

 private:
  bool writing_;
  wire::Array values_;
  size_t read_ = 0;
};

// Implemented by components a NetworkView observes.
class NetworkObserved {
 public:
  virtual ~NetworkObserved() = default;
  virtual void OnSerializeView(NetStream& stream, const MessageInfo& info) = 0;
};

}  // namespace zv::net
