#pragma once
// A typed value as it crosses the wire. Each type keeps its identity end to end, so an
// int never arrives as a float and a byte never as an int.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace zv::wire {

using Vec3 = glm::vec3;
using Quat = glm::quat;

class Value;
using Array = std::vector<Value>;
using Map = std::map<std::string, Value>;

// An unsigned 8-bit value (event codes, the team), kept apart from int on purpose.
struct Byte {
  uint8_t value = 0;
  bool operator==(const Byte&) const = default;
};

enum class Type : uint8_t { Null, Int, Float, Double, Bool, String, Byte, Vec3, Quat, Array, Map };

const char* TypeName(Type t);

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(int32_t v) : v_(v) {}
  Value(float v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(bool v) : v_(v) {}
  Value(Byte v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(const Vec3& v) : v_(v) {}
  Value(const Quat& v) : v_(v) {}
  Value(Array v) : v_(std::move(v)) {}
  Value(Map v) : v_(std::move(v)) {}
  // Widths the wire does not carry: the caller must say which type it means.
  Value(int64_t) = delete;
  Value(uint32_t) = delete;
  Value(uint64_t) = delete;
  Value(char) = delete;
  Value(uint8_t) = delete;

  Type type() const { return static_cast<Type>(v_.index()); }
  bool isNull() const { return type() == Type::Null; }

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }
  // Null when the value holds another type.
  template <class T>
  const T* get() const {
    return std::get_if<T>(&v_);
  }
  template <class T>
  T* get() {
    return std::get_if<T>(&v_);
  }

  bool operator==(const Value& o) const;
  bool operator!=(const Value& o) const { return !(*this == o); }

 private:
  std::variant<std::monostate, int32_t, float, double, bool, std::string, Byte, Vec3, Quat, Array,
               Map>
      v_;
};

// No float, double, vector or rotation in `v` (or under it) holds NaN or infinity.
bool IsFinite(const Value& v);

// Short human-readable form for logs ("int 3", "[float 1, string \"a\"]").
std::string Describe(const Value& v);

}  // namespace zv::wire
